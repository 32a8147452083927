// The first-run window's content: what it shows for each import state, copied
// flag and import line; the copy, paste and set-up buttons.

#include "workspace/welcome_view.h"

#include "brief/setup/setup_prompt.h"
#include "kit/big_button.h"
#include "kit/link_button.h"
#include "settings/settings_model.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/fake_clipboard.h"
#include "platform/places/place_search.h"

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Presses the first-run view's own buttons and reads back its labels, icons and visibility. Each
// rig joins one settings model and one view over a shared fixture, clipboard and place search, so
// a click shows up in the clipboard, the stored defaults or the fixture's list of app calls. Tests
// feed state in through the "setupImported" default, the model's import message or the clipboard,
// and check the view with no refresh call of their own. The place search answers at once with an
// empty result, which is enough to build the model.
class NoPlaceSearch final : public PlaceSearch {
public:
    void search(const QString &, std::function<void(PlaceAnswer)> done) override { done({}); }
};

struct WelcomeRig {
    // "setupDone" is cleared before the model and the view are built, so both start from an
    // unfinished set-up. The model comes first because the view is constructed on it.
    WelcomeRig() {
        fx.defaults.setBool("setupDone", false);
        model = std::make_unique<SettingsModel>(fx.b(), SettingsModelServices{clipboard, places, {}, {}, {}}, [] {});
        view = std::make_unique<WelcomeView>(*model, fx.b(), *fx.app, clipboard);
    }
    QString title() const { return view->mainButton()->style().title; }
    // isHidden() reads the widget's own hidden flag, so it works though most tests never show the
    // view; isVisible() would be false for a child until its window is shown.
    bool hintShown() const { return !view->hint()->isHidden(); }
    bool warningShown() const { return !view->warning()->isHidden(); }

    // Members are destroyed in reverse order: the view goes first, then the model, then the
    // search, clipboard and fixture they were built on. Reordering these lines would break that.
    ScreenFixture fx;
    FakeClipboard clipboard;
    NoPlaceSearch places;
    std::unique_ptr<SettingsModel> model;
    std::unique_ptr<WelcomeView> view;
};

// Both strings go to setImportMsg() the same way; only the first is expected to reach the warning
// line.
const QString kWarning = QStringLiteral("⚠️ Your AI saved a setup.json I couldn't use: no activities");
const QString kSuccess = QStringLiteral("✅ Your AI saved your setup: 4 activities.");

TEST(WelcomeView, ShowsTheStateOfTheImportTheCopyAndTheLastWarning) {
    struct Case {
        // An absent value means the key was never written; an empty string is a written key and
        // counts as imported.
        std::optional<QString> imported;  // "setupImported"
        bool copied;
        QString msg;
    };
    // Three import states, two copied states and three messages give 18 combinations.
    QList<Case> cases;
    for (const std::optional<QString> &imported :
         {std::optional<QString>(), std::optional<QString>(QString()), std::optional<QString>("4 activities")})
        for (const bool copied : {false, true})
            for (const QString &msg : {kWarning, kSuccess, SettingsModel::emptyClipboardMessage()})
                cases << Case{imported, copied, msg};

    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("imported %1, copied %2, %3")
                         .arg(c.imported ? "\"" + *c.imported + "\"" : "absent")
                         .arg(c.copied)
                         .arg(c.msg)
                         .toStdString());
        // A new rig for each case keeps a click or a stored default from leaking into the next
        // one.
        WelcomeRig rig;
        // The click has to come before "setupImported" is written: in the imported state the same
        // button finishes the set-up and copies nothing.
        if (c.copied) rig.view->mainButton()->click();
        if (c.imported) rig.fx.defaults.setString("setupImported", *c.imported);
        rig.model->setImportMsg(c.msg);

        EXPECT_EQ(rig.view->imported(), bool(c.imported));
        // The imported state wins over the copied one: title, icon and hint are the same here
        // whether or not the prompt was copied. With an empty summary the subtitle ends in "wheel:
        // .".
        if (c.imported) {
            EXPECT_EQ(rig.view->subtitle()->text(),
                      "Your agent configured your schedule & wheel: " + *c.imported + ".");
            EXPECT_EQ(rig.title(), "Open Wrenfield");
            EXPECT_EQ(rig.view->mainButton()->style().icon, "arrow.right");
            EXPECT_FALSE(rig.hintShown());
        } else {
            EXPECT_EQ(rig.view->subtitle()->text(), WelcomeView::plainSubtitle());
            EXPECT_EQ(rig.title(), c.copied ? "Copied Setup Prompt ✓" : "Copy AI Setup Prompt");
            EXPECT_EQ(rig.view->mainButton()->style().icon, c.copied ? "checkmark" : "doc.on.doc");
            EXPECT_EQ(rig.hintShown(), c.copied);
        }
        EXPECT_EQ(rig.view->sizeHint().width(), 440);
        const bool warn = c.msg == kWarning;
        EXPECT_EQ(rig.warningShown(), warn);
        if (warn) EXPECT_EQ(rig.view->warning()->text(), kWarning);
    }
}

// Why the settings are not the saved ones (the file too large to be read, or
// damaged) is said in the warning line, above an import warning, as a
// sentence; the window still holds it all.
TEST(WelcomeView, SaysWhyTheSettingsAreNotTheSavedOnesAboveAnImportWarning) {
    const QString tooLarge = QStringLiteral(
        "/home/someone/.config/Wrenfield/com.kestiv.wrenfield.json is larger than 64 MiB, more than is read: it is "
        "left as it is, and settings are neither read from it nor saved to it");
    // The reasons differ in form: the first has no full stop, the second starts in lower case and
    // already ends with one. The shown line gains a capital and a stop only where needed, so no
    // stop is doubled.
    const struct {
        QString why, shown;
    } troubles[] = {
        {tooLarge, "⚠️ " + tooLarge + "."},
        {"the settings file was damaged; a copy was kept at /home/someone/.config/Wrenfield/"
         "com.kestiv.wrenfield.broken.json.",
         "⚠️ The settings file was damaged; a copy was kept at /home/someone/.config/Wrenfield/"
         "com.kestiv.wrenfield.broken.json."},
    };
    for (const auto &t : troubles)
        for (const QString &msg : {kSuccess, kWarning}) {
            SCOPED_TRACE((t.why + " / " + msg).toStdString());
            WelcomeRig rig;
            rig.view->setSettingsTrouble(t.why);
            rig.model->setImportMsg(msg);
            EXPECT_TRUE(rig.warningShown());
            // A success message adds nothing, so the trouble stands alone; a warning follows it
            // after a line break.
            EXPECT_EQ(rig.view->warning()->text(), msg == kWarning ? t.shown + "\n" + kWarning : t.shown);
            // In the window, no line is cut off (the padding may give way).
            rig.view->resize(WelcomeView::windowSize);
            rig.view->show();
            // The layout has to run before positions are read, or the check below would measure
            // widgets not yet placed.
            QCoreApplication::processEvents();
            // mapTo() turns each widget's corner into the view's coordinates, so the check also
            // holds for nested widgets.
            for (QWidget *w : std::initializer_list<QWidget *>{rig.view->subtitle(), rig.view->mainButton(),
                                                              rig.view->warning(), rig.view->pasteButton()})
                EXPECT_TRUE(rig.view->rect().contains(QRect(w->mapTo(rig.view.get(), QPoint()), w->size())))
                    << w->metaObject()->className() << " cut off by the window";
        }
    WelcomeRig rig;
    rig.view->setSettingsTrouble(QString());
    EXPECT_FALSE(rig.warningShown());

}

TEST(WelcomeView, AiTextIsShownAsPlainText) {
    WelcomeRig rig;
    // As rich text the tags would vanish and "&amp;" would be drawn as "&". QLabel::text() returns
    // the string as set in either format, so the text format is checked as well.
    const QString summary = QStringLiteral("<b>4</b> activities &amp; <a href='x'>more</a>");
    rig.fx.defaults.setString("setupImported", summary);
    rig.model->setImportMsg("⚠️ <i>bad</i>");
    for (QLabel *label : {rig.view->subtitle(), rig.view->warning()}) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(rig.view->subtitle()->text().contains(summary));
    EXPECT_EQ(rig.view->warning()->text(), "⚠️ <i>bad</i>");
}

TEST(WelcomeView, CopyPutsThePromptForTheAppFolderOnTheClipboardEachTime) {
    WelcomeRig rig;
    EXPECT_FALSE(rig.view->copied());
    rig.view->mainButton()->click();
    ASSERT_TRUE(rig.clipboard.content);
    EXPECT_EQ(*rig.clipboard.content, AISetup::setupPrompt(rig.fx.b().dir()));
    EXPECT_TRUE(rig.view->copied());
    EXPECT_EQ(rig.title(), "Copied Setup Prompt ✓");

    // Replacing the content shows that the second press really writes, even though the copied
    // state is already set.
    rig.clipboard.content = QStringLiteral("something else");
    rig.view->mainButton()->click();
    EXPECT_EQ(*rig.clipboard.content, AISetup::setupPrompt(rig.fx.b().dir())) << "pressing again copies again";
    EXPECT_TRUE(rig.fx.app->calls.isEmpty());
}

TEST(WelcomeView, PasteImportsAGoodAnswerAndShowsOnlyAWarning) {
    struct Case {
        const char *what;
        std::optional<QString> clipboard;
        bool imported;
        bool warning;
    } cases[] = {
        {"empty clipboard", std::nullopt, false, false},
        {"broken answer", QStringLiteral("I'll write it tomorrow."), false, true},
        {"good answer",
         QStringLiteral("```json\n{\"activities\": [{\"name\": \"Walk\", \"category\": \"outdoors\", \"how\": "
                        "\"Out.\"}]}\n```"),
         true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WelcomeRig rig;
        // No content at all is neither an import nor a warning; text without JSON is a warning.
        rig.clipboard.content = c.clipboard;
        rig.view->pasteButton()->click();
        EXPECT_EQ(rig.view->imported(), c.imported);
        EXPECT_EQ(rig.warningShown(), c.warning);
        EXPECT_FALSE(rig.model->pending());
        if (c.warning) EXPECT_EQ(rig.view->warning()->text(), "⚠️ " + AISetup::noJsonMessage());
        if (c.imported) {
            EXPECT_EQ(rig.title(), "Open Wrenfield");
            // The expected summary is read from the stored default, so this checks that the view
            // shows what the import saved, whatever its wording.
            EXPECT_TRUE(rig.view->subtitle()->text().contains(rig.fx.defaults.string("setupImported").value));
            EXPECT_EQ(rig.model->cat().activities.size(), 1);
        }
        EXPECT_TRUE(rig.fx.app->calls.isEmpty());
    }
}

TEST(WelcomeView, TheButtonsCallTheirActions) {
    {
        WelcomeRig rig;
        rig.view->manualButton()->click();
        // The list comparison is ordered: the set-up must be finished before the settings are
        // opened.
        EXPECT_EQ(rig.fx.app->calls, QStringList({"finishSetup", "showSettings"}));
    }
    {
        WelcomeRig rig;
        rig.fx.defaults.setString("setupImported", "4 activities");
        rig.model->setImportMsg(kSuccess);
        rig.view->mainButton()->click();
        EXPECT_EQ(rig.fx.app->calls, QStringList({"finishSetup"}));
        EXPECT_FALSE(rig.clipboard.content) << "the imported state copies nothing";
    }
}

}  // namespace
