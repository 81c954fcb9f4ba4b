#include <gtest/gtest.h>

#include "UiTestKit.h"
#include "engine/render/Utf8.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

using namespace eng;

namespace {
struct InputFieldTest : uitest::UiTest {
    InputField* field = nullptr;
    Text* label = nullptr;
    std::vector<std::string> changes, ends;

    void SetUp() override {
        UiTest::SetUp();
        GameObject* canvas = MakeCanvas("C", 0);
        Image* bg = MakeImage("field", canvas, {500, 80});
        GameObject* textGo = scene.CreateGameObject("Text", &bg->gameObject());
        textGo->transform().StretchToParent();
        label = textGo->AddComponent<Text>();
        label->fontSize = 30;
        field = bg->gameObject().AddComponent<InputField>();
        field->textComponent = label;
        field->onValueChanged.AddListener([this](const std::string& s) { changes.push_back(s); });
        field->onEndEdit.AddListener([this](const std::string& s) { ends.push_back(s); });
    }
    void TearDown() override {
        // The field is still focused: the scene going away ends its edit.
        field->onEndEdit.RemoveAllListeners();
        UiTest::TearDown();
    }
    void Key(eng::Key k, bool shift = false, bool control = false) {
        KeyEvent e{k, true};
        e.shift = shift;
        e.control = control;
        Input::QueueKey(e);
        e.down = false;
        Input::QueueKey(e);
    }
};
}  // namespace

TEST_F(InputFieldTest, EditsByCodePoint) {
    Click(S({0, 0}));
    ASSERT_TRUE(field->isFocused());
    ASSERT_EQ(events.currentSelectedGameObject(), &field->gameObject());

    // Each step runs in one frame; the caret and the text count code points, not bytes.
    struct Step {
        std::function<void()> act;
        const char* text;
        int caret;
        int anchor;
    };
    const Step steps[] = {
        {[] { Input::QueueText("aé中"); }, "aé中", 3, 3},
        {[&] { Key(Key::Backspace); }, "aé", 2, 2},  // the whole three-byte character goes
        {[&] { Key(Key::LeftArrow); }, "aé", 1, 1},
        {[] { Input::QueueText("ß"); }, "aßé", 2, 2},
        {[&] { Key(Key::Delete); }, "aß", 2, 2},
        {[&] { Key(Key::LeftArrow, true); Key(Key::LeftArrow, true); }, "aß", 0, 2},
        {[] { Input::QueueText("日本"); }, "日本", 2, 2},  // typing replaces the selection
        {[&] { Key(Key::Home); Key(Key::RightArrow, true); }, "日本", 1, 0},
        {[&] { Key(Key::C, false, true); Key(Key::End); Key(Key::V, false, true); }, "日本日", 3, 3},
        {[] { Input::SetClipboardText("😀o\nk"); }, "日本日", 3, 3},
        {[&] { Key(Key::V, false, true); }, "日本日😀ok", 6, 6},  // line break dropped, emoji is one
        {[&] { Key(Key::A, false, true); Key(Key::X, false, true); }, "", 0, 0},
        // Malformed bytes are repaired, one U+FFFD each.
        {[] { Input::QueueText(std::string("x\xC3y\xE2\x82")); }, "x\xEF\xBF\xBDy\xEF\xBF\xBD\xEF\xBF\xBD", 5, 5},
    };
    int i = 0;
    for (const Step& s : steps) {
        s.act();
        Frame();
        EXPECT_EQ(field->text(), s.text) << "step " << i;
        EXPECT_EQ(field->caretPosition(), s.caret) << "step " << i;
        EXPECT_EQ(field->selectionAnchorPosition(), s.anchor) << "step " << i;
        ++i;
    }
    EXPECT_EQ(Input::GetClipboardText(), "日本日😀ok");
    EXPECT_EQ(label->text, field->text());
    EXPECT_EQ(changes.back(), field->text());
}

TEST_F(InputFieldTest, LimitCompositionAndEndingTheEdit) {
    field->characterLimit = 5;
    field->SetText("ab");
    Click(S({200, 0}));  // towards the right end: caret after the text
    ASSERT_TRUE(field->isFocused());
    EXPECT_EQ(field->caretPosition(), 2);
    EXPECT_TRUE(Input::IsTextInputActive());

    Input::SetClipboardText("Привет");
    Key(Key::V, false, true);
    Frame();
    EXPECT_EQ(field->text(), "abПри");

    // The composition shows at the caret without entering the text until it is committed.
    Key(Key::Home);
    Key(Key::Delete);
    Key(Key::Delete);
    Frame();
    EXPECT_EQ(field->text(), "При");
    Input::QueueComposition("にほ", 2);
    Frame();
    EXPECT_EQ(field->text(), "При");
    EXPECT_EQ(label->text, "にほПри");
    Input::QueueText("日本語");
    Frame();
    EXPECT_EQ(field->text(), "日本При");  // cut to the limit
    EXPECT_EQ(label->text, "日本При");

    // Escape restores the text from before the edit; Return keeps the edit.
    Key(Key::Escape);
    Frame();
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(Input::IsTextInputActive());
    EXPECT_EQ(field->text(), "ab");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], "ab");

    field->ActivateInputField();
    Input::QueueText("c");
    Key(Key::Return);
    Frame();
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(ends.back(), "abc");
    EXPECT_EQ(events.currentSelectedGameObject(), nullptr);

    // A press elsewhere ends the edit too.
    field->ActivateInputField();
    Click(S({0, 400}));
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends.size(), 3u);
}

// A line longer than the field slides sideways so the caret stays inside it, and slides back as
// the caret goes home or the text gets short again; Return also submits.
TEST_F(InputFieldTest, AnOverLongLineFollowsTheCaretAndReturnSubmits) {
    label->alignment = TextAnchor::MiddleCenter;
    label->horizontalOverflow = HorizontalWrapMode::Overflow;
    std::vector<std::string> submitted;
    field->onSubmit.AddListener([&](const std::string& s) { submitted.push_back(s); });
    Click(S({0, 0}));
    ASSERT_TRUE(field->isFocused());
    const Transform& tr = label->gameObject().transform();
    const float home = tr.anchoredPosition().x;
    auto caretX = [&] {  // the caret at the end of the line, where the field shows it
        const std::string shown = field->DisplayText();
        return label->CaretRect(shown, shown.size()).x + tr.anchoredPosition().x - home;
    };
    Input::QueueText("short");
    Frame();
    EXPECT_EQ(tr.anchoredPosition().x, home) << "a line that fits is not moved";

    Input::QueueText(" and then a great deal more text than the field can hold");
    Frame();
    const Rect box = tr.rect();
    EXPECT_LT(tr.anchoredPosition().x, home) << "the line slid left";
    EXPECT_LE(caretX(), box.x + box.width + 0.5f) << "the caret at the end is in view";

    Key(Key::Home);
    Frame();
    const std::string shown = field->DisplayText();
    EXPECT_GE(label->CaretRect(shown, 0).x + tr.anchoredPosition().x - home, box.x - 0.5f) << "the first letter is in view";

    field->SetText("ok");
    Frame();
    EXPECT_EQ(tr.anchoredPosition().x, home);

    Key(Key::Return);
    Frame();
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(submitted, std::vector<std::string>{"ok"});
    Click(S({0, 0}));
    Key(Key::Escape);
    Frame();
    EXPECT_EQ(submitted.size(), 1u) << "Escape does not submit";
}

// In a name written right to left the caret at its end stands at the line's left edge, the
// arrows move it the way they point, and the selection covers what it selects.
TEST_F(InputFieldTest, TheCaretOfARightToLeftNameFollowsItsLetters) {
    label->alignment = TextAnchor::MiddleCenter;
    Click(S({0, 0}));
    ASSERT_TRUE(field->isFocused());
    struct Case {
        const char* label;
        std::string text;
        bool rightToLeft;
    };
    for (const Case& c : {Case{"Arabic", "سارة علي", true}, Case{"Hebrew", "יעל כהן", true}, Case{"Latin", "Kiwi Lee", false}}) {
        SCOPED_TRACE(c.label);
        field->SetText(c.text);
        Frame();
        const std::string shown = field->DisplayText();
        const Rect line = label->LineRect(shown);
        ASSERT_GT(line.width, 0);
        auto x = [&] { return label->CaretRect(shown, Utf8Offset(shown, static_cast<size_t>(field->caretPosition()))).x; };
        const float endEdge = c.rightToLeft ? line.x : line.x + line.width;
        const float startEdge = c.rightToLeft ? line.x + line.width : line.x;
        EXPECT_NEAR(label->CaretRect(shown, shown.size()).x, endEdge, 1.f) << "the end of the text";
        EXPECT_NEAR(label->CaretRect(shown, 0).x, startEdge, 1.f) << "the start of the text";
        // From the right-hand end (the start of a right-to-left name), the arrows walk the way they point.
        Key(c.rightToLeft ? Key::Home : Key::End);
        Frame();
        const float right = x();
        EXPECT_NEAR(right, line.x + line.width, 1.f);
        Key(Key::RightArrow);
        Frame();
        EXPECT_NEAR(x(), right, 0.5f) << "no further right";
        Key(Key::LeftArrow);
        Frame();
        const float one = x();
        EXPECT_LT(one, right - 1) << "left moves left";
        Key(Key::LeftArrow);
        Frame();
        const float two = x();
        EXPECT_LT(two, one - 1);
        Key(Key::RightArrow);
        Frame();
        EXPECT_NEAR(x(), one, 0.5f) << "right moves back right";
        Key(Key::LeftArrow, true);
        Frame();
        EXPECT_NE(field->selectionAnchorPosition(), field->caretPosition());
        EXPECT_NEAR(x(), two, 0.5f) << "shift-left selects leftwards";
    }
}
