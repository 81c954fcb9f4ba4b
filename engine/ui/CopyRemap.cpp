/*
 * Finds a node's counterpart in a copied tree by noting child indices from the node up to the
 * original root and replaying them downwards from the copy's root.
 */
#include "engine/ui/CopyRemap.h"

#include <vector>

namespace eng {

GameObject* RemapIntoCopy(const GameObject& originalRoot, GameObject& copyRoot, GameObject* target) {
    if (!target) return nullptr;
    std::vector<int> path;
    const GameObject* node = target;
    // When `target` is the original root, the path stays empty and `copyRoot` is returned.
    while (node && node != &originalRoot) {
        path.push_back(node->GetSiblingIndex());
        node = node->GetParent();
    }
    if (!node) return target;  // outside the original's subtree: the copy shares it
    GameObject* out = &copyRoot;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (*it < 0 || static_cast<size_t>(*it) >= out->ChildCount()) return nullptr;
        out = out->GetChild(static_cast<size_t>(*it));
    }
    return out;
}

}  // namespace eng
