#include "projects/host_labels.h"

#include <gtest/gtest.h>

namespace docroot {
namespace {

ProjectList named(const std::vector<std::string>& names) {
    ProjectList projects;
    for (const auto& name : names) {
        projects.push_back({name, "/srv/" + name, "{PROJECT_NAME}" + name});
    }
    return projects;
}

// One project at a time: the rule for a name, IDNA for letters beyond ASCII.
TEST(HostLabels, MakesALabelOfAName) {
    const struct {
        std::string name, label;
    } cases[] = {
        {"Shop", "shop"},
        {"My Shop!", "my-shop"},
        {"  --Blog 2.0--  ", "blog-2-0"},
        {"a_b.c/d\\e", "a-b-c-d-e"},
        {"Café", "xn--caf-dma"},
        {"CAFÉ", "xn--caf-dma"},
        {"Crème Brûlée", "xn--crme-brle-13ar8s"},
        {"Ünïcödé", "xn--ncd-dma1a7bzb"},
        {"Проект", "xn--e1akkdfp"},
        {"一覧表", "xn--4gqv73ll1a"},
        {"日本語 サイト", "xn----jeu4b3ds196acvb2w6i"},
        // Characters that are neither letters nor digits part words, as ASCII ones do.
        {"Shop \xF0\x9F\x9A\x80 2", "shop-2"},
        {"Caf\xC3\xA9 \xE2\x80\x94 Bar", "xn--caf-bar-dya"},
        {"!!!", "project-2"},
        {"", "project-2"},
        {std::string(70, 'a'), std::string(63, 'a')},
        {"xn--shop", "xn-shop"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hostLabels(named({c.name})), std::vector<std::string>{c.label}) << c.name;
    }
}

// A label an earlier project has gets the next number, before IDNA and
// within the length a label may have.
TEST(HostLabels, NumbersALabelTakenBefore) {
    const struct {
        std::vector<std::string> names, labels;
    } cases[] = {
        {{"Shop", "shop", "SHOP!"}, {"shop", "shop-2", "shop-3"}},
        {{"Shop", "Shop 2", "shop"}, {"shop", "shop-2", "shop-3"}},
        {{"Café", "café", "Cafe"}, {"xn--caf-dma", "xn--caf-2-dsa", "cafe"}},
        {{"Блог", "блог"}, {"xn--90aexm", "xn---2-9kci3bs"}},
        {{"?", "!"}, {"project-2", "project-3"}},
        {{std::string(70, 'a'), std::string(64, 'a')}, {std::string(63, 'a'), std::string(61, 'a') + "-2"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hostLabels(named(c.names)), c.labels) << c.names.front();
    }
}

}  // namespace
}  // namespace docroot
