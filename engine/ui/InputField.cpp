/*
 * Edits a single line of UTF-8 text: key, text and IME events change m_Text, a separate Text
 * component displays it, and InputFieldCaret paints the selection, composition underline and caret
 * over that label. Caret and anchor are code point positions, turned into byte offsets by
 * Utf8Offset wherever the string is cut or measured. User edits snapshot the text, alter it, then
 * go through Changed, which refreshes the label and notifies listeners. ActivateInputField and
 * DeactivateInputField bracket an edit, and m_Focused gates keyboard input between them. An IME
 * composition stays outside m_Text until it is committed through OnTextInput.
 */
#include "engine/ui/InputField.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Fonts.h"
#include "engine/render/Painter.h"
#include "engine/render/Utf8.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasWalk.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiJson.h"

namespace eng {

size_t InputField::Length() const { return Utf8Length(m_Text); }

bool InputField::IsInteractable() const { return interactable && GroupStateOf(gameObject()).interactable; }

// Repairs the encoding first, then copies whole code points so multi-byte characters stay intact.
// Characters below 0x20 and 0x7F are dropped, not replaced by a space: "a\tb\n" becomes "ab".
std::string InputField::Clean(std::string_view utf8) const {
    // One line: line breaks and other control characters never enter the text.
    const std::string valid = SanitizeUtf8(utf8);
    std::string out;
    out.reserve(valid.size());
    for (size_t i = 0; i < valid.size();) {
        const size_t start = i;
        const char32_t cp = DecodeUtf8(valid, i);
        if (cp < 0x20 || cp == 0x7F) continue;
        out.append(valid, start, i - start);
    }
    return out;
}

void InputField::SetTextWithoutNotify(std::string value) {
    std::string clean = Clean(value);
    // The limit counts code points but resize wants bytes, hence the conversion. With a limit of
    // 2, "aéb" is cut at byte 3 and gives "aé".
    if (characterLimit > 0) clean.resize(Utf8Offset(clean, static_cast<size_t>(characterLimit)));
    m_Text = std::move(clean);
    const size_t len = Length();
    // A shorter text could leave both positions past its end, so they are pulled back before
    // anything uses them as offsets.
    m_Caret = std::min(m_Caret, len);
    m_Anchor = std::min(m_Anchor, len);
    UpdateLabel();
}

// Compares the stored text before and after, so a value that differs only in characters that get
// removed or cut raises no event.
void InputField::SetText(std::string value) {
    const std::string before = m_Text;
    SetTextWithoutNotify(std::move(value));
    if (m_Text != before) onValueChanged.Invoke(m_Text);
}

void InputField::SetCaretPosition(int position) {
    // Clamped while still signed: a negative position cast to size_t first would turn into a huge
    // one and land at the end instead of 0.
    const size_t p = static_cast<size_t>(std::clamp(position, 0, static_cast<int>(Length())));
    Move(p, false);
}

// The caret goes to the end and the anchor to the start, so extending with shift afterwards moves
// the end of the selection.
void InputField::SelectAll() {
    m_Anchor = 0;
    m_Caret = Length();
    m_BlinkStart = Time::unscaledTime();
}

std::string InputField::SelectedText() const {
    // The anchor may lie on either side of the caret, so the two are ordered first. In "aéb" with
    // caret 1 and anchor 3, the bytes 1 to 4 give "éb".
    const size_t a = std::min(m_Caret, m_Anchor), b = std::max(m_Caret, m_Anchor);
    const size_t from = Utf8Offset(m_Text, a), to = Utf8Offset(m_Text, b);
    return m_Text.substr(from, to - from);
}

std::string InputField::DisplayText() const {
    if (m_Composition.empty()) return m_Text;
    const size_t at = Utf8Offset(m_Text, m_Caret);
    return m_Text.substr(0, at) + m_Composition + m_Text.substr(at);
}

// Expects from <= to, since the byte count is an unsigned difference. Collapses the selection at
// the gap but leaves label and event to the caller, which must follow up with Changed.
void InputField::Erase(size_t from, size_t to) {
    const size_t b0 = Utf8Offset(m_Text, from), b1 = Utf8Offset(m_Text, to);
    m_Text.erase(b0, b1 - b0);
    m_Caret = m_Anchor = from;
}

void InputField::DeleteSelection() {
    if (!HasSelection()) return;
    Erase(std::min(m_Caret, m_Anchor), std::max(m_Caret, m_Anchor));
}

// Shared by typing, committed IME text and paste. The selection is removed before the room is
// measured, so replacing characters works even in a full field.
void InputField::Insert(std::string_view utf8) {
    if (readOnly) return;
    std::string add = Clean(utf8);
    // Taken before the selection goes, so replacing a selection with identical text counts as no
    // change.
    const std::string before = m_Text;
    DeleteSelection();
    if (characterLimit > 0) {
        // The min keeps the unsigned subtraction from wrapping when the text is already longer
        // than the limit. With a limit of 5 and 4 characters present, room is 1 and "abc" is cut
        // to "a".
        const size_t room = static_cast<size_t>(characterLimit) - std::min<size_t>(Length(), characterLimit);
        add.resize(Utf8Offset(add, room));
    }
    const size_t at = Utf8Offset(m_Text, m_Caret);
    m_Text.insert(at, add);
    m_Caret += Utf8Length(add);
    m_Anchor = m_Caret;
    Changed(before);
}

// Only the upper end is clamped here; callers stepping left must stop at 0 themselves because the
// position is unsigned. With extend the anchor stays put, which creates or grows the selection.
void InputField::Move(size_t to, bool extend) {
    m_Caret = std::min(to, Length());
    if (!extend) m_Anchor = m_Caret;
    m_BlinkStart = Time::unscaledTime();
}

// Expects the text from before the edit. The label is refreshed before listeners run, and the
// blink restarts even when nothing changed, so the caret is visible right after a key press.
void InputField::Changed(const std::string& before) {
    m_BlinkStart = Time::unscaledTime();
    UpdateLabel();
    if (m_Text != before) onValueChanged.Invoke(m_Text);
}

// Works from the displayed string, so an open composition hides the placeholder although m_Text
// may still be empty.
void InputField::UpdateLabel() {
    const std::string shown = DisplayText();
    if (Text* t = textComponent.Get()) t->text = shown;
    if (Graphic* p = placeholder.Get()) p->SetEnabled(shown.empty());
}

// Reuses a caret already attached to the label, so calling it every frame adds no duplicates, and
// a textComponent assigned later still gets one.
void InputField::EnsureCaret() {
    Text* t = textComponent.Get();
    if (!t) return;
    auto* caret = t->gameObject().GetComponent<InputFieldCaret>();
    if (!caret) caret = t->gameObject().AddComponent<InputFieldCaret>();
    caret->owner = this;
}

void InputField::Awake() {
    // The handles are remapped before EnsureCaret and UpdateLabel run, as both act on whatever
    // textComponent and placeholder refer to at that moment.
    if (const Component* original = m_CopyOrigin.TakeOriginal(this)) {
        RemapRef(textComponent, *original, *this);
        RemapRef(placeholder, *original, *this);
        m_Focused = false;  // the copy does not take the keyboard along
    }
    EnsureCaret();
    UpdateLabel();
}

void InputField::OnDisable() {
    if (m_Focused) {
        // The selection is cleared only if it is this object, so another object's selection
        // survives. If clearing it already ended the edit through OnDeselect, the call below
        // returns at once.
        if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == &gameObject())
            es->SetSelectedGameObject(nullptr);
        DeactivateInputField();
    }
}

void InputField::LateUpdate() {
    EnsureCaret();
    ScrollToCaret();
}

void InputField::ScrollToCaret() {
    Text* t = textComponent.Get();
    if (!t) return;
    Transform& tr = t->gameObject().transform();
    // Captured once, before the first slide. Later frames read the slide back as the difference
    // from this value, so taking it again from a moved label would make the offset drift.
    if (!m_HaveTextX) {
        m_TextX = tr.anchoredPosition().x;
        m_HaveTextX = true;
    }
    const std::string shown = DisplayText();
    const Rect box = tr.rect();
    const Rect line = t->LineRect(shown);
    const float start = line.x, end = line.x + line.width;
    float slide = 0;
    if (end - start > box.width) {
        // Keep the slide from the last frame where it still shows the caret, so the line does not
        // jump while the caret moves inside the box; never show blank space past either end.
        slide = m_TextX - tr.anchoredPosition().x;
        // The displayed string holds the composition at the caret, so the cursor inside the
        // composition is added to the caret's own byte offset.
        const size_t caretByte = Utf8Offset(m_Text, m_Caret) +
                                 (m_Composition.empty() ? 0 : Utf8Offset(m_Composition, static_cast<size_t>(m_CompositionCursor)));
        const float caret = t->CaretRect(shown, std::min(caretByte, shown.size())).x;
        const float margin = std::min(box.width * 0.1f, 12.f);
        // Example with a box from 0 to 100 and a line from 0 to 250: the margin is 10, and a caret
        // at 200 with no slide exceeds 90, so slide becomes 110. The clamp allows 0 to 150 and
        // keeps it.
        if (caret - slide > box.x + box.width - margin) slide = caret - (box.x + box.width - margin);
        if (caret - slide < box.x + margin) slide = caret - (box.x + margin);
        // The bounds are in order because this branch runs only when the line is wider than the
        // box.
        slide = std::clamp(slide, start - box.x, end - (box.x + box.width));
    }
    const Vec2 at = tr.anchoredPosition();
    if (at.x != m_TextX - slide) tr.SetAnchoredPosition({m_TextX - slide, at.y});
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    // Selecting may call OnSelect, which comes back into this method and starts the edit; the
    // m_Focused test below then keeps the outer call from starting it twice.
    if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(&gameObject());
    if (m_Focused) return;
    m_Focused = true;
    m_Canceled = false;
    // Kept so that Escape can put this text back in DeactivateInputField.
    m_Original = m_Text;
    m_Composition.clear();
    m_Caret = m_Anchor = Length();
    m_BlinkStart = Time::unscaledTime();
    EnsureCaret();
    Rect area{};
    Affine2 m;
    if (LocalToScreenMatrix(transform(), m)) {
        const Rect r = transform().rect();
        const Vec2 a = m.Apply(r.Min()), b = m.Apply(r.Max());
        // Min and fabs give a non-negative size even if the transform flips an axis. Without a
        // screen matrix the area stays empty and text input starts anyway.
        area = {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    }
    Input::StartTextInput(area);
}

void InputField::DeactivateInputField() {
    if (!m_Focused) return;
    // Cleared before any callback runs, so a nested call returns early and onEndEdit fires once
    // per edit.
    m_Focused = false;
    m_Composition.clear();
    Input::StopTextInput();
    if (m_Canceled) {
        m_Canceled = false;
        // Goes through SetText, so listeners hear of the restored text through onValueChanged
        // before onEndEdit.
        SetText(m_Original);
    }
    m_Anchor = m_Caret;
    UpdateLabel();
    onEndEdit.Invoke(m_Text);
}

void InputField::OnSelect() { ActivateInputField(); }

void InputField::OnDeselect() { DeactivateInputField(); }

// Measures the caret x at each position, both ends included, and takes the nearest; on a tie the
// lower index wins. Without a label or a local point it falls back to the end of the text.
size_t InputField::CaretFromPoint(Vec2 screen) const {
    const Text* t = textComponent.Get();
    Vec2 local;
    if (!t || !ScreenToLocalPoint(t->transform(), screen, local)) return Length();
    size_t best = 0;
    float bestDistance = 1e30f;
    const size_t len = Length();
    for (size_t i = 0; i <= len; ++i) {
        const float x = t->CaretRect(m_Text, Utf8Offset(m_Text, i)).x;
        if (std::fabs(x - local.x) < bestDistance) {
            bestDistance = std::fabs(x - local.x);
            best = i;
        }
    }
    return best;
}

void InputField::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerButton::Left || !IsInteractable()) return;
    ActivateInputField();
    // Activation can be refused or undone, so focus is checked again. A press during composition
    // leaves the caret alone, since CaretFromPoint measures m_Text without the composition.
    if (!m_Focused || !m_Composition.empty()) return;
    Move(CaretFromPoint(e.position), false);
}

void InputField::OnKey(const KeyEvent& k) {
    if (!m_Focused || !k.down) return;
    // While the IME composes, its keys belong to it.
    if (!m_Composition.empty()) return;
    const size_t len = Length();
    const size_t lo = std::min(m_Caret, m_Anchor), hi = std::max(m_Caret, m_Anchor);
    const std::string before = m_Text;
    switch (k.key) {
        case Key::Backspace:
            if (readOnly) return;
            if (HasSelection())
                DeleteSelection();
            else if (m_Caret > 0)
                Erase(m_Caret - 1, m_Caret);
            Changed(before);
            return;
        case Key::Delete:
            if (readOnly) return;
            if (HasSelection())
                DeleteSelection();
            else if (m_Caret < len)
                Erase(m_Caret, m_Caret + 1);
            Changed(before);
            return;
        case Key::LeftArrow:
        case Key::RightArrow: {
            // The arrows move the caret the way they point: in a name written right to left,
            // left is on towards its end.
            const bool forward = (k.key == Key::RightArrow) != Fonts::RightToLeft(m_Text);
            if (forward)
                Move(k.shift ? m_Caret + 1 : (HasSelection() ? hi : m_Caret + 1), k.shift);
            else
                Move(k.shift ? (m_Caret > 0 ? m_Caret - 1 : 0) : (HasSelection() ? lo : (m_Caret > 0 ? m_Caret - 1 : 0)), k.shift);
            return;
        }
        case Key::Home:
        case Key::UpArrow: Move(0, k.shift); return;
        case Key::End:
        case Key::DownArrow: Move(len, k.shift); return;
        case Key::Return:
        case Key::KeypadEnter:
            // Deselecting may already end the edit through OnDeselect; the explicit call covers a
            // field that was not selected. Either way onEndEdit comes before onSubmit.
            if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == &gameObject())
                es->SetSelectedGameObject(nullptr);
            DeactivateInputField();
            onSubmit.Invoke(m_Text);
            return;
        case Key::Escape:
            // Must be set before deselecting, because the deactivation that may follow from it
            // reads the flag.
            m_Canceled = true;
            if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == &gameObject())
                es->SetSelectedGameObject(nullptr);
            DeactivateInputField();
            return;
        default: break;
    }
    if (!k.shortcut()) return;
    switch (k.key) {
        case Key::A: SelectAll(); return;
        case Key::C:
            if (HasSelection()) Input::SetClipboardText(SelectedText());
            return;
        case Key::X:
            if (!HasSelection() || readOnly) return;
            // Copied before the deletion, which collapses the selection and would leave nothing to
            // copy.
            Input::SetClipboardText(SelectedText());
            DeleteSelection();
            Changed(before);
            return;
        case Key::V: Insert(Input::GetClipboardText()); return;
        default: return;
    }
}

void InputField::OnTextInput(std::string_view utf8) {
    if (!m_Focused) return;
    // The committed text replaces the composition, which is cleared first so that the label
    // refreshed by Insert does not show both.
    m_Composition.clear();
    m_CompositionCursor = 0;
    Insert(utf8);
}

void InputField::OnTextEditing(std::string_view composition, int cursor) {
    if (!m_Focused || readOnly) return;
    if (!composition.empty() && HasSelection()) {
        // The composition replaces the selection, as typing would.
        const std::string before = m_Text;
        DeleteSelection();
        Changed(before);
    }
    m_Composition = SanitizeUtf8(composition);
    // Counted in code points of the composition, not of the whole text, and clamped to its
    // repaired form.
    m_CompositionCursor = std::clamp(cursor, 0, static_cast<int>(Utf8Length(m_Composition)));
    m_BlinkStart = Time::unscaledTime();
    UpdateLabel();
}

void InputField::Load(const nlohmann::json& props, TemplateContext& context) {
    // Read before the text, because SetTextWithoutNotify cuts to this limit. Negative values
    // become 0, which means no limit.
    characterLimit = std::max(0, uijson::Int(props, "characterLimit", characterLimit));
    interactable = uijson::Bool(props, "interactable", interactable);
    readOnly = uijson::Bool(props, "readOnly", readOnly);
    caretColor = uijson::ColorOf(props, "caretColor", caretColor);
    selectionColor = uijson::ColorOf(props, "selectionColor", selectionColor);
    caretBlinkRate = uijson::Float(props, "caretBlinkRate", caretBlinkRate);
    caretWidth = uijson::Float(props, "caretWidth", caretWidth);
    SetTextWithoutNotify(uijson::String(props, "text", m_Text));
    uijson::ResolveNode(context, *this, uijson::String(props, "textComponent", ""), [this](GameObject* node) {
        if (node) textComponent = node->GetComponent<Text>();
    });
    uijson::ResolveNode(context, *this, uijson::String(props, "placeholder", ""), [this](GameObject* node) {
        if (node) placeholder = node->GetComponent<Graphic>();
    });
}

void InputFieldCaret::Paint(const PaintContext& ctx) {
    InputField* field = owner.Get();
    const auto* text = gameObject().GetComponent<Text>();
    // Testing that the field still uses this label keeps a caret left on a former label from
    // drawing.
    if (!field || !text || !field->m_Focused || field->textComponent.Get() != text) return;
    const std::string shown = field->DisplayText();
    const size_t caretByte = Utf8Offset(field->m_Text, field->m_Caret);
    const float scale = ctx.canvasScale > 0 ? ctx.canvasScale : 1.f;
    auto quad = [&](float x0, float y0, float x1, float y1, Color c) {
        c.a *= ctx.alpha;
        if (c.a <= 0 || x1 <= x0 || y1 <= y0) return;
        const Vec2 corners[4] = {ctx.toScreen.Apply({x0, y0}), ctx.toScreen.Apply({x1, y0}), ctx.toScreen.Apply({x1, y1}),
                                 ctx.toScreen.Apply({x0, y1})};
        ctx.painter.DrawQuad(nullptr, corners, {0, 0, 1, 1}, c);
    };
    if (field->HasSelection()) {
        const size_t a = std::min(field->m_Caret, field->m_Anchor), b = std::max(field->m_Caret, field->m_Anchor);
        const Rect ra = text->CaretRect(shown, Utf8Offset(field->m_Text, a));
        const Rect rb = text->CaretRect(shown, Utf8Offset(field->m_Text, b));
        quad(std::min(ra.x, rb.x), ra.y, std::max(ra.x, rb.x), ra.y + ra.height, field->selectionColor);
    }
    size_t caretShown = caretByte;
    if (!field->m_Composition.empty()) {
        const Rect r0 = text->CaretRect(shown, caretByte);
        const Rect r1 = text->CaretRect(shown, caretByte + field->m_Composition.size());
        // One canvas unit, but at least one screen pixel: at scale 0.5 this is 2 units, at scale 2
        // it is 1.
        const float thickness = std::max(1.f, scale) / scale;
        quad(std::min(r0.x, r1.x), r0.y, std::max(r0.x, r1.x), r0.y + thickness, field->caretColor);
        caretShown = caretByte + Utf8Offset(field->m_Composition, static_cast<size_t>(field->m_CompositionCursor));
    }
    const float rate = field->caretBlinkRate;
    if (rate > 0) {
        const float period = 1.f / rate;
        // Visible for the first half of each period: a rate of 2 gives 0.5 s, shown for 0.25 s.
        // The return comes after the selection and underline are drawn, so those do not blink.
        if (std::fmod(Time::unscaledTime() - field->m_BlinkStart, period) >= period * 0.5f) return;
    }
    Rect c = text->CaretRect(shown, caretShown);
    const float w = std::max(1.f, field->caretWidth) / scale;
    // An empty field shows its hint where the caret would be: the caret waits just before it.
    if (shown.empty())
        if (const auto* hint = dynamic_cast<const Text*>(field->placeholder.Get()); hint && hint->enabled() && !hint->text.empty())
            c.x = std::min(c.x, hint->CaretRect(hint->text, 0).x - 4 * w);
    quad(c.x - w * 0.5f, c.y, c.x + w * 0.5f, c.y + c.height, field->caretColor);
}

}  // namespace eng
