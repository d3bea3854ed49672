/*
 * NodePathText joins the names below the root down to the node, each after a backslash, and gives
 * an empty string for the root itself. FolderPathText differs only in naming the root as a single
 * backslash.
 */
#include "diag/services/node_path.h"

#include <gtest/gtest.h>

#include <string>

namespace kel::diag {
namespace {

struct Node {
    const Node* parent = nullptr;
    std::string name;
};

TEST(NodePathText, NamesFromBelowTheRootDownToTheNode) {
    // The root's own name never appears in either kind of path.
    const Node root{nullptr, "ROOT (Session 1)"};
    const Node folder{&root, "DOCS"};
    const Node sub{&folder, "2001"};
    const Node file{&sub, "README.TXT;1"};
    EXPECT_EQ(NodePathText(file), "\\DOCS\\2001\\README.TXT;1");
    EXPECT_EQ(NodePathText(folder), "\\DOCS");
    EXPECT_EQ(NodePathText(root), "");
}

TEST(FolderPathText, NamesTheRootByABackslash) {
    const Node root{nullptr, "ROOT (Session 1)"};
    const Node folder{&root, "DOCS"};
    EXPECT_EQ(FolderPathText(folder), "\\DOCS");
    EXPECT_EQ(FolderPathText(root), "\\");
}

}  // namespace
}  // namespace kel::diag
