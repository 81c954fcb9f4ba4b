/*
 * Shows a row of page dots with one highlighted. Init hides the template dots and builds a pool
 * from each; it must run before SetData, which recycles the old dots and takes out one per page.
 * Sibling order decides the position on screen: SetPage moves the highlighted dot among its
 * siblings, and Arrange then spaces the active children around the centre.
 */
#include "game/leaderboard/PageIndicator.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiJson.h"

namespace {
constexpr const char* kTag = "PageIndicator";
}  // namespace

// The pools and the current highlight are not copied, so a copy needs its own Init before it can
// show dots.
PageIndicator::PageIndicator(const PageIndicator& other)
    : eng::Component(other),
      trans_pointParent(other.trans_pointParent),
      point_HightLight(other.point_HightLight),
      point_Normal(other.point_Normal),
      spacing(other.spacing) {}

void PageIndicator::Init() {
    // A repeated call keeps the existing pools and the dots they have handed out.
    if (m_HighLightPool && m_NormalPool) return;
    eng::GameObject* parent = trans_pointParent.Get();
    if (!parent || !point_HightLight || !point_Normal) {
        eng::Log::Warning(kTag, eng::StrFormat("\"{0}\" lacks its dot container or one of its dot templates; no dots",
                                               gameObject().GetName()));
        return;
    }
    // The templates only serve as models: the dots shown are the pools' copies.
    point_HightLight->gameObject().SetActive(false);
    point_Normal->gameObject().SetActive(false);
    m_HighLightPool = std::make_unique<GObjPool_WithOutlist<eng::Image>>(parent, point_HightLight.Get(), 1);
    m_NormalPool = std::make_unique<GObjPool_WithOutlist<eng::Image>>(parent, point_Normal.Get(), 5);
}

void PageIndicator::SetData(int pageCount) {
    if (!m_HighLightPool || !m_NormalPool) {
        eng::Log::Warning(kTag, "the dots were asked for before Init; nothing shown");
        return;
    }
    m_NormalPool->RecycleOutlist();
    m_HighLightPool->RecycleOutlist();
    pageIndicator_HightLight = nullptr;
    if (pageCount > 0) {
        eng::Image* highlight = m_HighLightPool->GetObj();
        // Starting at 1 leaves room for the highlighted dot: five pages give four normal dots and
        // one highlight.
        for (int i = 1; i < pageCount; ++i)
            if (eng::Image* dot = m_NormalPool->GetObj()) dot->gameObject().SetAsFirstSibling();
        // Placed first after the normal dots, so it ends up at index 0, which stands for page 0.
        if (highlight) highlight->gameObject().SetAsFirstSibling();
        pageIndicator_HightLight = highlight;
    }
    Arrange();
}

void PageIndicator::SetPage(int page) {
    eng::Image* highlight = pageIndicator_HightLight.Get();
    if (!highlight) return;
    // The shown dots come first among their siblings, the idle ones and the models after them.
    const int last = static_cast<int>(ShownDots().size()) - 1;
    // With four dots, page 9 becomes 3 and page -1 becomes 0. The inner max keeps the upper limit
    // from falling below 0, which std::clamp does not allow.
    highlight->gameObject().SetSiblingIndex(std::clamp(page, 0, std::max(last, 0)));
    Arrange();
}

std::vector<eng::GameObject*> PageIndicator::ShownDots() const {
    std::vector<eng::GameObject*> dots;
    // Idle dots and the templates are inactive, so testing activeSelf leaves the dots in use, in
    // sibling order.
    if (eng::GameObject* parent = trans_pointParent.Get())
        for (eng::GameObject* child : parent->Children())
            if (child->activeSelf()) dots.push_back(child);
    return dots;
}

void PageIndicator::Arrange() {
    const std::vector<eng::GameObject*> dots = ShownDots();
    // Five dots with spacing 20 start at -40 and end at 40. The count is tested first because
    // size() - 1 would wrap around for an empty list.
    const float first = -0.5f * spacing * static_cast<float>(dots.size() > 0 ? dots.size() - 1 : 0);
    for (size_t i = 0; i < dots.size(); ++i) {
        eng::Transform& t = dots[i]->transform();
        t.SetAnchoredPosition({first + spacing * static_cast<float>(i), t.anchoredPosition().y});
    }
}

void PageIndicator::Load(const nlohmann::json& props, eng::TemplateContext& context) {
    eng::Component::Load(props, context);
    spacing = eng::uijson::Float(props, "spacing", spacing);
    eng::uijson::ResolveNode(context, *this, eng::uijson::String(props, "trans_pointParent", ""),
                             [this](eng::GameObject* n) { trans_pointParent = n; });
    // The callback refers to the member behind `out` and to a literal key, so it does not depend
    // on this function's locals. A node without an Image leaves the handle empty, and Init then
    // builds no pools.
    auto image = [&](const char* key, eng::Handle<eng::Image>& out) {
        eng::uijson::ResolveNode(context, *this, eng::uijson::String(props, key, ""), [&out, key](eng::GameObject* n) {
            out = n ? n->GetComponent<eng::Image>() : nullptr;
            if (n && !out) eng::Log::Warning(kTag, eng::StrFormat("\"{0}\" names a node without an Image", key));
        });
    };
    image("point_HightLight", point_HightLight);
    image("point_Normal", point_Normal);
}
