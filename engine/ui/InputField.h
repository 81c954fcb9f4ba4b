#pragma once
// A one-line text entry: UTF-8, IME composition, caret and keyboard selection, clipboard.
#include <string>
#include <string_view>

#include "engine/ui/CopyRemap.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiEvent.h"

namespace eng {

class Text;
class InputFieldCaret;

/// Edits one line of text shown through a Text component. Focus comes from a press on the field
/// (or ActivateInputField); then typed text, the IME composition (shown at the caret), arrows,
/// Home/End, Backspace/Delete (one code point each), Ctrl+A/C/X/V arrive through the EventSystem.
/// Return ends the edit, Escape ends it and restores the text from before the edit; both call
/// onEndEdit. Positions (caret, anchor, limit) count code points.
class InputField : public Component,
                   public IPointerDownHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public ITextInputHandler {
public:
    Handle<Text> textComponent;       ///< shows the text; required
    Handle<Graphic> placeholder;      ///< shown while the text is empty
    int characterLimit = 0;           ///< code points; 0 for no limit
    bool interactable = true;
    bool readOnly = false;            ///< can be focused, selected and copied, not changed
    Color caretColor{0.196f, 0.196f, 0.196f, 1};
    Color selectionColor{0.66f, 0.81f, 1.f, 0.45f};
    float caretBlinkRate = 0.85f;     ///< blinks per second; 0 keeps the caret on
    float caretWidth = 2;             ///< screen pixels

    UiEvent<const std::string&> onValueChanged;  ///< every change of the text
    UiEvent<const std::string&> onEndEdit;       ///< the edit ended (Return, Escape, focus lost)
    UiEvent<const std::string&> onSubmit;        ///< Return or Enter ended the edit (after onEndEdit)

    [[nodiscard]] const std::string& text() const { return m_Text; }
    /// Sets the text (malformed UTF-8 repaired, line breaks removed, cut to the limit); calls
    /// onValueChanged when it changed.
    void SetText(std::string value);
    void SetTextWithoutNotify(std::string value);
    [[nodiscard]] bool isFocused() const { return m_Focused; }
    [[nodiscard]] int caretPosition() const { return static_cast<int>(m_Caret); }
    [[nodiscard]] int selectionAnchorPosition() const { return static_cast<int>(m_Anchor); }
    /// Moves the caret (clamped) and clears the selection.
    void SetCaretPosition(int position);
    void SelectAll();
    [[nodiscard]] std::string SelectedText() const;
    [[nodiscard]] const std::string& compositionString() const { return m_Composition; }
    /// What the label shows: the text with the composition at the caret.
    [[nodiscard]] std::string DisplayText() const;
    [[nodiscard]] bool IsInteractable() const;

    /// Gives the field the keyboard (selects it in the EventSystem when there is one).
    void ActivateInputField();
    /// Ends the edit: onEndEdit, text input off.
    void DeactivateInputField();

    void OnPointerDown(PointerEventData& eventData) override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnKey(const KeyEvent& key) override;
    void OnTextInput(std::string_view utf8) override;
    void OnTextEditing(std::string_view composition, int cursor) override;

    void Load(const nlohmann::json& props, TemplateContext& context) override;

protected:
    void Awake() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    friend class InputFieldCaret;
    [[nodiscard]] std::string Clean(std::string_view utf8) const;
    [[nodiscard]] bool HasSelection() const { return m_Caret != m_Anchor; }
    void Insert(std::string_view utf8);
    void DeleteSelection();
    void Erase(size_t from, size_t to);  ///< code point range
    void Move(size_t to, bool extend);
    void Changed(const std::string& before);
    void UpdateLabel();
    void EnsureCaret();
    /// Slides an over-long line sideways inside the field so the caret stays in view.
    void ScrollToCaret();
    [[nodiscard]] size_t Length() const;
    [[nodiscard]] size_t CaretFromPoint(Vec2 screen) const;

    std::string m_Text;
    std::string m_Original;
    std::string m_Composition;
    int m_CompositionCursor = 0;
    size_t m_Caret = 0, m_Anchor = 0;
    bool m_Focused = false;
    bool m_Canceled = false;
    float m_BlinkStart = 0;
    bool m_HaveTextX = false;
    float m_TextX = 0;  ///< the label's own anchored x, before any sliding
    CopyOrigin m_CopyOrigin{this};
};

/// Draws the caret, the selection and the composition underline of an InputField over its Text;
/// attached by the field to its text object.
class InputFieldCaret : public Graphic {
public:
    InputFieldCaret() { raycastTarget = false; }
    Handle<InputField> owner;
    void Paint(const PaintContext& context) override;
};

}  // namespace eng
