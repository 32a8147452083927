// The activity editor: each control writes its own field and no other, showing
// never writes, typing keeps focus and cursor, failed saves say why and are
// retried, and an edit made in the file meanwhile survives the next change.

#include "settings/window/activities_tab.h"
#include "settings/window/activity_editor.h"
#include "settings/window/save_error_line.h"
#include "settings_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {
// Checks the activity editor at two levels: EditorFixture drives an ActivityEditor by itself, and
// ShownTab drives it inside the whole settings window, where focus, the list row and the save
// error line matter too. Both work on a catalog file that is read back after each change, so a
// test sees what was stored and not just what the widgets show. oneActivity puts the activity
// under test first and a "walk" after it as a bystander. The order of the activities matters,
// since the tests find them by index.
Catalog oneActivity(const Activity &a) {
    Catalog c = smallCatalog();
    c.activities = {a, activity(QStringLiteral("walk"), QStringLiteral("move"))};
    return c;
}

// The base class is built first, so the model already exists when the editor is constructed from
// it. The selection is set before edit(), and both name the same activity.
struct EditorFixture : SettingsFixture {
    ActivityEditor editor;
    explicit EditorFixture(const Activity &a) : SettingsFixture(oneActivity(a)), editor(m()) {
        m().setSel(a.id);
        editor.edit(a.id);
    }
    // Reads the file anew on each call. value(0) gives a default Activity when the list is empty,
    // so a lost activity shows up as a mismatch and not as a crash.
    Activity stored() const { return fileCatalog().activities.value(0); }
};

// The optional fields stay unset, which lets tests check that switching something off leads back
// to exactly this activity.
Activity plainNap() {
    Activity a = activity(QStringLiteral("nap"), QStringLiteral("rest"));
    a.maxPerDay = 2;
    return a;
}
}  // namespace

TEST(ActivityEditorTest, EachControlWritesItsOwnFieldOnly) {
    struct Case {
        const char *what;
        std::function<void(ActivityEditor &)> act;
        std::function<void(Activity &)> expect;
    };
    // Setting a line edit's text or a combo box's index from code doesn't emit textEdited or
    // activated, the signals for a user's action, so these cases emit them by hand. The slider
    // counts half steps: 11 stores 5.5. The two time boxes are offset from each other: index 19 of
    // the earliest start is 9.5, half the index, while index 47 of the latest start is 24, half of
    // 48.
    const QList<Case> cases{
        {"name", [](ActivityEditor &e) { e.nameField()->textEdited("Power nap"); },
         [](Activity &a) { a.name = "Power nap"; }},
        {"emoji", [](ActivityEditor &e) { e.emojiField()->textEdited("😴"); }, [](Activity &a) { a.emoji = "😴"; }},
        {"what to do", [](ActivityEditor &e) { e.howField()->setPlainText("Lie down.\nTen minutes."); },
         [](Activity &a) { a.how = "Lie down.\nTen minutes."; }},
        {"category",
         [](ActivityEditor &e) {
             const int i = e.categoryBox()->findData("move");
             e.categoryBox()->setCurrentIndex(i);
             e.categoryBox()->activated(i);
         },
         [](Activity &a) { a.category = "move"; }},
        {"earliest start",
         [](ActivityEditor &e) {
             e.fromBox()->setCurrentIndex(19);
             e.fromBox()->activated(19);
         },
         [](Activity &a) { a.from = 9.5; }},
        {"latest start",
         [](ActivityEditor &e) {
             e.toBox()->setCurrentIndex(47);
             e.toBox()->activated(47);
         },
         [](Activity &a) { a.to = 24; }},
        {"monday off", [](ActivityEditor &e) { e.dayButton(2)->click(); },
         [](Activity &a) { a.days = QList<qint64>{1, 3, 4, 5, 6, 7}; }},
        {"daylight on", [](ActivityEditor &e) { e.daylightBox()->click(); }, [](Activity &a) { a.daylight = true; }},
        {"weight", [](ActivityEditor &e) { e.weightSlider()->setValue(11); }, [](Activity &a) { a.weight = 5.5; }},
        {"per day", [](ActivityEditor &e) { e.perDaySpin()->stepUp(); }, [](Activity &a) { a.maxPerDay = 3; }},
        {"weekly on", [](ActivityEditor &e) { e.weeklyBox()->click(); }, [](Activity &a) { a.weeklyMax = 2; }},
        {"switched off", [](ActivityEditor &e) { e.onBox()->click(); }, [](Activity &a) { a.off = true; }},
    };
    for (const Case &c : cases) {
        EditorFixture fx(plainNap());
        // Starting from the activity as read from disk, not from plainNap(), leaves the control's
        // own field as the one expected difference.
        Activity expected = fx.stored();
        c.expect(expected);
        c.act(fx.editor);
        EXPECT_EQ(fx.stored(), expected) << c.what;
        // The bystander in the file must agree with the model's copy.
        EXPECT_EQ(fx.fileCatalog().activities.value(1), fx.m().cat().activities.value(1)) << c.what;
    }
}

TEST(ActivityEditorTest, SwitchesOffStoreAbsenceNotFalse) {
    Activity a = plainNap();
    a.daylight = true;
    a.weeklyMax = 3;
    a.off = true;
    EditorFixture fx(a);
    EXPECT_TRUE(fx.editor.weeklySpin()->isVisibleTo(&fx.editor));
    fx.editor.daylightBox()->click();
    fx.editor.weeklyBox()->click();
    fx.editor.onBox()->click();
    EXPECT_EQ(fx.stored(), plainNap());
    // Comparing activities isn't enough here: the raw text must hold no false at all, as a switch
    // that is off is stored by leaving its key out.
    EXPECT_FALSE(fx.fileBytes().contains("false"));
    EXPECT_FALSE(fx.editor.weeklySpin()->isVisibleTo(&fx.editor));
}

TEST(ActivityEditorTest, DaysWeightWordsAndTheAdvancedNote) {
    using Days = std::optional<QList<qint64>>;
    // No list means every day, so taking out day 2 leaves the other six spelled out.
    EXPECT_EQ(ActivityEditor::toggledDays(std::nullopt, 2), Days(QList<qint64>{1, 3, 4, 5, 6, 7}));
    // Taking away the last day gives no list, which means every day again, and not an empty list.
    EXPECT_EQ(ActivityEditor::toggledDays(QList<qint64>{4}, 4), std::nullopt);
    // Adding the seventh day also collapses to no list, so "every day" has one stored form here.
    EXPECT_EQ(ActivityEditor::toggledDays(QList<qint64>{1, 2, 3, 4, 5, 6}, 7), std::nullopt);
    // The result is sorted, whatever order the stored list had.
    EXPECT_EQ(ActivityEditor::toggledDays(QList<qint64>{6, 2}, 4), Days(QList<qint64>{2, 4, 6}));
    // Weights between the named steps fall into bands: 3.3 still reads "Sometimes" and 5.5
    // "Often", while 6 and 8 are both "A lot".
    const QList<QPair<double, QString>> words{{1.5, "Rarely"}, {2, "Sometimes"}, {3.3, "Sometimes"},
                                              {5.5, "Often"},  {6, "A lot"},     {8, "A lot"}};
    for (const auto &[w, word] : words) EXPECT_EQ(ActivityEditor::weightWord(w), word) << w;

    Activity a = plainNap();
    EXPECT_EQ(ActivityEditor::advancedNote(a), QString());
    a.next = "stretch";
    a.groups = QStringList{"ex", "vig"};
    EXPECT_EQ(ActivityEditor::advancedNote(a),
              "Also has advanced rules (followed by stretch; groups ex, vig). Edit those in the activities file.");
    // Set last but listed first: the note has a fixed order of its own, with the fixed time, then
    // the preferred one, then what follows and the groups.
    a.anchor = "first";
    a.soft = "sunset";
    EXPECT_TRUE(ActivityEditor::advancedNote(a).startsWith(
        "Also has advanced rules (fixed time first; preferred sunset; followed by stretch; groups ex, vig)"));
}

TEST(ActivityEditorTest, ShowingValuesTheControlsCannotHoldWritesNothing) {
    // Each value here is one that a control can't show as an ordinary choice, such as a start at
    // 8.25 between half-hour entries, an empty day list or a category that isn't declared.
    Activity odd = plainNap();
    odd.maxPerDay = 9;
    odd.weight = 3.3;
    odd.from = 8.25;
    odd.to = 30;
    odd.weeklyMax = 20;
    odd.days = QList<qint64>{};
    odd.category = "undeclared";
    EditorFixture fx(odd);
    fx.editor.show();
    // Widgets get real focus events just in the active window, and the loop below depends on them.
    QApplication::setActiveWindow(&fx.editor);
    const QByteArray before = fx.fileBytes();
    // Passing the focus through every control also makes each one lose it, the moment when a spin
    // box or combo box might commit a corrected value.
    for (QWidget *w : fx.editor.findChildren<QWidget *>()) {
        if (w->focusPolicy() == Qt::NoFocus) continue;
        w->setFocus();
        QCoreApplication::processEvents();
    }
    // Leaving the activity and coming back fills the controls a second time, which must not write
    // either.
    fx.editor.edit(std::nullopt);
    fx.editor.edit(odd.id);
    EXPECT_EQ(fx.fileBytes(), before);
    EXPECT_EQ(fx.editor.perDaySpin()->value(), 9);
    EXPECT_EQ(fx.editor.weeklySpin()->value(), 20);
    EXPECT_EQ(fx.editor.weightLabel()->text(), "Sometimes");
    // With no entry for 8.25 the box selects nothing and shows the real time as its placeholder: a
    // quarter of an hour is 15 minutes, so 8:15 AM.
    EXPECT_EQ(fx.editor.fromBox()->currentIndex(), -1);
    EXPECT_EQ(fx.editor.fromBox()->placeholderText(), "8:15 AM");
    EXPECT_EQ(fx.editor.categoryBox()->currentText(), "Undeclared");
    // Moving a control writes that field alone.
    fx.editor.perDaySpin()->stepDown();
    // One step from 9 gives 8, not a jump to the end of a normal range, and the other odd values
    // stay as they were.
    Activity expected = odd;
    expected.maxPerDay = 8;
    EXPECT_EQ(fx.stored(), expected);
}

// The whole tab, shown: typing into the name keeps the field as it is and the row follows.
struct ShownTab : SettingsFixture {
    SettingsView view;
    // Owned by the view, so it is valid for as long as the view is.
    ActivitiesTab *tab;
    // The view is built before the body runs, so its tab can be found there. "nap" is selected
    // before the window is shown, so the editor has an activity from the start.
    ShownTab() : SettingsFixture(smallCatalog()), view(m(), b(), *app, ports()) {
        tab = view.findChild<ActivitiesTab *>();
        m().setSel(QStringLiteral("nap"));
        view.show();
        view.activateWindow();
        QApplication::setActiveWindow(&view);
    }
    // Section titles hold no id and so never equal "nap". The item is looked up on each call, so
    // it is the current one even if the list was refilled.
    QTreeWidgetItem *napRow() const {
        for (int i = 0; i < tab->list()->topLevelItemCount(); ++i)
            if (tab->list()->topLevelItem(i)->data(0, Qt::UserRole) == "nap") return tab->list()->topLevelItem(i);
        return nullptr;
    }
};

TEST(ActivityEditorTest, TypingANameKeepsFocusAndCursorAndEachKeystrokeIsSaved) {
    ShownTab fx;
    QLineEdit *name = fx.tab->editor()->nameField();
    name->setFocus();
    name->setCursorPosition(3);
    QTest::keyClicks(name, " after work");  // twelve characters with the one below
    QTest::keyClick(name, Qt::Key_Exclam);
    EXPECT_TRUE(name->hasFocus());
    // The cursor starts at 3, after "nap"; the 11 characters of " after work" and the exclamation
    // mark bring it to 15.
    EXPECT_EQ(name->cursorPosition(), 15);
    EXPECT_EQ(name->text(), "nap after work!");
    EXPECT_EQ(fx.napRow()->text(0), QStringLiteral("🙂 nap after work!"));
    EXPECT_TRUE(fx.napRow()->isSelected());
    EXPECT_EQ(fx.fileCatalog().activities[0].name, "nap after work!");
    // A keystroke in the middle: the cursor stays there.
    name->setCursorPosition(3);
    QTest::keyClick(name, Qt::Key_S);
    // Refilling the field after the save would throw the cursor to the end; it has to move by just
    // the one typed character.
    EXPECT_EQ(name->cursorPosition(), 4);
    EXPECT_EQ(fx.fileCatalog().activities[0].name, "naps after work!");
}

TEST(ActivityEditorTest, AFailedSaveSaysWhyKeepsTheEditAndTheNextChangeSavesIt) {
    ShownTab fx;
    auto *line = fx.view.findChild<SaveErrorLine *>();
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisibleTo(&fx.view));
    QLineEdit *name = fx.tab->editor()->nameField();
    name->setFocus();
    // Broken before the keystroke, so the save that this keystroke triggers is the one that fails.
    fx.breakFolder();
    QTest::keyClicks(name, "s");
    EXPECT_TRUE(line->isVisibleTo(&fx.view));
    EXPECT_TRUE(line->text().startsWith("⚠️ Couldn't save activities.json: ")) << qPrintable(line->text());
    // The middle of the message is the system's own reason, between the fixed opening and the
    // fixed ending.
    EXPECT_TRUE(line->text().contains("Not a directory")) << qPrintable(line->text());
    EXPECT_TRUE(line->text().endsWith(". Your changes stay here and are saved with the next change."));
    // The model keeps the edit although the file didn't get it, and that is what lets the next
    // save include it.
    EXPECT_EQ(fx.m().cat().activities[0].name, "naps");
    fx.mendFolder();
    QTest::keyClicks(name, "!");
    EXPECT_FALSE(line->isVisibleTo(&fx.view));
    // Both keystrokes arrive: the "s" whose save failed and the "!" whose save worked.
    EXPECT_EQ(fx.fileCatalog().activities[0].name, "naps!");
}

TEST(ActivityEditorTest, AnEditMadeInTheFileMeanwhileSurvivesTheNextClick) {
    ShownTab fx;
    // The user opens the file and adds an activity there.
    Catalog edited = fx.fileCatalog();
    edited.activities << activity(QStringLiteral("swim"), QStringLiteral("move"));
    // Goes to the file and not through the model, as an outside editor would.
    fx.writeCatalog(edited);
    // Back in the window: it becomes active again, then a click.
    QWidget other;
    other.show();
    // The view is already the active window, so another one has to take over first; otherwise
    // activating the view would change nothing.
    QApplication::setActiveWindow(&other);
    QApplication::setActiveWindow(&fx.view);
    ASSERT_TRUE(fx.view.isActiveWindow());
    fx.tab->editor()->onBox()->click();
    const Catalog now = fx.fileCatalog();
    // Four original activities plus "swim": the click must not write back the older list.
    ASSERT_EQ(now.activities.size(), 5);
    EXPECT_EQ(now.activities[4].id, "swim");
    EXPECT_EQ(now.activities[0].off, std::optional<bool>(true));
}

// "Name" and "What to do" label their fields beside them, and stay once the fields hold text.
TEST(ActivityEditorTest, NameAndWhatToDoAreLabelsThatStayWithText) {
    EditorFixture fx(plainNap());
    fx.editor.resize(560, 760);
    fx.editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fx.editor));
    fx.editor.nameField()->setText(QStringLiteral("Power nap"));
    fx.editor.howField()->setPlainText(QStringLiteral("Lie down for ten minutes."));
    QCoreApplication::processEvents();
    const struct {
        QLabel *label;
        QWidget *field;
        const char *text;
    } labels[] = {{fx.editor.nameLabel(), fx.editor.nameField(), "Name"},
                  {fx.editor.howLabel(), fx.editor.howField(), "What to do"}};
    for (const auto &l : labels) {
        ASSERT_NE(l.label, nullptr) << l.text;
        EXPECT_EQ(l.label->text(), QString::fromUtf8(l.text));
        EXPECT_TRUE(l.label->isVisible()) << l.text;
        EXPECT_EQ(l.label->buddy(), l.field) << l.text;
        // Label and field are both mapped to the editor's coordinates, so they can be compared
        // whatever their parents are.
        const QRect label(l.label->mapTo(&fx.editor, QPoint(0, 0)), l.label->size());
        const QRect field(l.field->mapTo(&fx.editor, QPoint(0, 0)), l.field->size());
        EXPECT_LE(label.right(), field.left()) << l.text << ": beside its field, not in it";
        EXPECT_GE(label.width(), l.label->sizeHint().width()) << l.text << ": not cut";
    }
}
