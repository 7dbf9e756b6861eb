// Adding and deleting projects through the built program.
#include "transcript/transcript.h"

namespace docroot::testing {
namespace {
}  // namespace
}  // namespace docroot::testing
