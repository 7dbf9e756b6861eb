// A read of a file that another instance of the tool may be replacing at
// that moment. On Windows the file is missing for an instant while it is
// replaced (the old one is moved aside before the new one takes its name):
// a read that fails is therefore done once more, after any other instance's
// change is done, and shielded from the next one.
#pragma once

#include <functional>

namespace docroot {

// Runs the read it is given once more, once no other instance changes the
// data folder, and keeps them from starting while it runs. Empty: the read
// stands as it is.
using SecondLook = std::function<void(const std::function<void()>& read)>;

// Runs `read` and returns its result; where `failed(result)`, once more
// through `secondLook`.
template <typename Read, typename Failed>
auto readSettled(const SecondLook& secondLook, Read&& read, Failed&& failed) {
    auto result = read();
    if (failed(result) && secondLook) {
        secondLook([&] { result = read(); });
    }
    return result;
}

}  // namespace docroot
