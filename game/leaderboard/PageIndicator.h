#pragma once
// The page dots under a carousel: one highlighted dot among normal ones, the highlighted dot's
// sibling position marking the page shown. The dots are pooled copies of two template dots and
// are laid out in a centred row, in sibling order.
#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/util/GObjPool_WithOutlist.h"

namespace eng {
class GameObject;
class Image;
}  // namespace eng

class PageIndicator : public eng::Component {
public:
    PageIndicator() = default;
    // The pools belong to one indicator; a copy starts without them and builds its own in Init.
    PageIndicator(const PageIndicator& other);

    eng::Handle<eng::GameObject> trans_pointParent;  ///< the container of the dots
    eng::Handle<eng::Image> point_HightLight;        ///< template of the highlighted dot (kept inactive)
    eng::Handle<eng::Image> point_Normal;            ///< template of a normal dot (kept inactive)
    eng::Handle<eng::Image> pageIndicator_HightLight;  ///< the dot highlighted now, or none
    float spacing = 30;  ///< canvas units between the centres of two neighbouring dots

    /// Makes the two dot pools under trans_pointParent. Again later: nothing.
    void Init();
    /// Rebuilds the dots for `pageCount` pages with the first one highlighted. Before Init, or
    /// without a container or dot templates: logged, nothing happens.
    void SetData(int pageCount);
    /// Moves the highlighted dot to sibling position `page` (clamped to the dots there are).
    void SetPage(int page);

    /// The dots shown, in sibling order.
    [[nodiscard]] std::vector<eng::GameObject*> ShownDots() const;

    /// Template settings: "spacing" and the node paths "trans_pointParent", "point_HightLight",
    /// "point_Normal".
    void Load(const nlohmann::json& props, eng::TemplateContext& context) override;

private:
    /// Places the shown dots in a row centred on the container.
    void Arrange();

    std::unique_ptr<GObjPool_WithOutlist<eng::Image>> m_HighLightPool;
    std::unique_ptr<GObjPool_WithOutlist<eng::Image>> m_NormalPool;
};
