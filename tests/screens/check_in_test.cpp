// The break check-in writes the room state and the note to the day model and answers
// the controller.
#include "screens/check_in.h"
#include "kit/fonts.h"
#include "kit/symbols.h"
#include "kit/theme.h"
#include "tests/screens/screen_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {
struct Card {
    ScreenFixture f;
    CheckIn view{f.b(), *f.app};
    explicit Card(std::optional<Activity> act) {
        f.b().setStage(Stage::breakDone);
        f.b().setAct(act);
        view.resize(1280, 900);
        view.grab();
    }
    void click(const QString &region) {
        view.grab();
        const auto r = view.buttons().rect(region);
        ASSERT_TRUE(r.has_value()) << region.toStdString();
        QTest::mouseClick(&view, Qt::LeftButton, {}, r->center().toPoint());
    }
};
const Activity kRoom = activity("bedroom", "rooms", 3, QStringList{"clean"});
}  // namespace

TEST(CheckIn, DidItOnAChoreWithoutAPickRecordsNormal) {
    Card c(kRoom);
    EXPECT_TRUE(c.view.chore());
    EXPECT_EQ(c.view.selectedMess(), 2);  // "Normal" shows as picked
    c.click("didIt");
    EXPECT_EQ(c.f.b().mess(), std::optional<qint64>(2));
    EXPECT_EQ(c.f.app->calls, QStringList{"finishBreak(true)"});
}

TEST(CheckIn, APickedRoomStateIsKeptAndSkippingWritesNothing) {
    Card c(kRoom);
    c.click("mess3");
    EXPECT_EQ(c.f.b().mess(), std::optional<qint64>(3));
    c.click("mess3");
    EXPECT_EQ(c.f.b().mess(), std::optional<qint64>(3));
    c.click("didIt");
    EXPECT_EQ(c.f.b().mess(), std::optional<qint64>(3));

    Card s(activity("kitchen", "home"));
    s.click("skipped");
    EXPECT_FALSE(s.f.b().mess().has_value());
    EXPECT_EQ(s.f.app->calls, QStringList{"finishBreak(false)"});
}

TEST(CheckIn, NoRoomPickerForOtherBreaksOrNone) {
    for (const std::optional<Activity> &act :
         {std::optional<Activity>(activity("walk", "outdoors")), std::optional<Activity>()}) {
        Card c(act);
        EXPECT_FALSE(c.view.chore());
        EXPECT_FALSE(c.view.buttons().rect("mess1").has_value());
        c.click("didIt");
        EXPECT_FALSE(c.f.b().mess().has_value());
        EXPECT_EQ(c.f.app->calls, QStringList{"finishBreak(true)"});
    }
}

TEST(CheckIn, TheNoteFieldWritesTheModelAndKeepsItsCursor) {
    Card c(activity("walk", "outdoors"));
    QLineEdit *field = c.view.noteField();
    field->setFocus();
    QTest::keyClicks(field, "sunny loop");
    EXPECT_EQ(c.f.b().note(), QStringLiteral("sunny loop"));
    field->setCursorPosition(5);
    c.f.b().setMess(1);  // another change of the model does not reset the field
    EXPECT_EQ(field->cursorPosition(), 5);
    c.f.b().setNote(QString());  // the controller clears it after logging
    EXPECT_TRUE(field->text().isEmpty());
}

// From the keyboard: the room states, the note field and the answers in reading order.
TEST(CheckIn, TheKeyboardWalksTheRoomStatesTheNoteAndTheAnswers) {
    ScreenFixture f;
    f.b().setStage(Stage::breakDone);
    f.b().setAct(kRoom);
    CheckIn view(f.b(), *f.app);
    view.resize(1280, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    const auto tap = [](int key) {
        QWidget *to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        QTest::keyClick(to, Qt::Key(key));
    };
    const auto at = [&] {
        QWidget *w = QApplication::focusWidget();
        return w == view.noteField() ? QStringLiteral("note") : view.buttons().focused();
    };
    EXPECT_EQ(at(), QStringLiteral("note"));  // the card opens ready for a note
    QStringList walk;
    for (int i = 0; i < 7; ++i) {
        tap(Qt::Key_Tab);
        walk << at();
    }
    EXPECT_EQ(walk, (QStringList{"didIt", "skipped", "mess1", "mess2", "mess3", "note", "didIt"}));
    tap(Qt::Key_Backtab);
    tap(Qt::Key_Backtab);
    EXPECT_EQ(at(), QStringLiteral("mess3"));
    tap(Qt::Key_Space);  // "Rough"
    EXPECT_EQ(f.b().mess(), std::optional<qint64>(3));
    tap(Qt::Key_Tab);
    QTest::keyClicks(view.noteField(), "fine");
    EXPECT_EQ(f.b().note(), QStringLiteral("fine"));
    tap(Qt::Key_Tab);
    tap(Qt::Key_Return);
    EXPECT_EQ(f.app->calls, QStringList{"finishBreak(true)"});
}

// The card's foot: today's finished breaks and the run of them since the last one not
// done, or the pinned to-do to return to.
TEST(CheckIn, TheFootCountsTodaysBreaksOrNamesTheToDoToReturnTo) {
    Card c(activity("walk", "outdoors"));
    const QDateTime now = c.f.clock.now();
    c.f.b().setHistory({Done{"a", "home", now.addSecs(-4000), true}, Done{"b", "home", now.addSecs(-3000), false},
                        Done{"c", "home", now.addSecs(-2000), true}, Done{"d", "home", now.addSecs(-1000), true},
                        Done{"e", "home", now.addSecs(-500), std::nullopt}});
    EXPECT_FALSE(c.view.currentLayout().footerPill);
    EXPECT_EQ(c.view.currentLayout().footer.lines, QStringList{"3 completed today \u00b7 2\U0001F525 streak"});
    DailyTodo focus;
    focus.title = QStringLiteral("Send the draft");
    focus.createdAt = now;
    c.f.b().setTodos({focus});
    const CheckIn::Layout &l = c.view.currentLayout();
    EXPECT_TRUE(l.footerPill);
    EXPECT_EQ(l.footer.lines, QStringList{"Returning to: Send the draft"});
    // The pill hugs its short text: 16 either side of the star (and 8) and the text.
    EXPECT_NEAR(l.footerBox.right() - 16, l.footerAt.x() + l.footer.block.width, 0.5);
    // The star 16 in from the pill's left on its middle, the text 8 beyond it.
    const qreal star = WFSymbol::extent(QStringLiteral("star.fill"), 11).width();
    EXPECT_EQ(l.footerSymbol, QPointF(l.footerBox.left() + 16 + star / 2, l.footerBox.center().y()));
    EXPECT_EQ(l.footerAt.x(), l.footerBox.left() + 16 + star + 8);
    // The pill centred on the card, which ends its padding of 36 under it.
    EXPECT_NEAR(l.footerBox.center().x(), l.card.center().x(), 0.01);
    EXPECT_NEAR(l.card.bottom() - l.footerBox.bottom(), 36, 0.01);
}

// The card shows the break's face and name (a sparkle and "Break complete" without one)
// and the room state picked; once the day is full its answers finish the day.
TEST(CheckIn, TheCardShowsTheBreakThePickAndWhetherWorkGoesOn) {
    Card none(std::nullopt);
    EXPECT_EQ(none.view.facts().emoji, QStringLiteral("✨"));
    EXPECT_EQ(none.view.currentLayout().name.lines, QStringList{"Break complete"});
    Activity a = kRoom;
    a.emoji = QStringLiteral("🛏");
    a.name = QStringLiteral("Bedroom");
    Card c(a);
    EXPECT_EQ(c.view.facts().emoji, QStringLiteral("🛏"));
    EXPECT_EQ(c.view.currentLayout().name.lines, QStringList{"Bedroom"});
    const auto titles = [&] {
        QStringList out;
        for (const CheckIn::Answer &x : c.view.currentLayout().answers) out << x.style.title;
        return out;
    };
    EXPECT_EQ(titles(), (QStringList{"Did It \u00b7 Start Work", "Skipped \u00b7 Start Work"}));
    c.f.b().setMess(3);
    EXPECT_EQ(c.view.facts().selected, 3);
    EXPECT_TRUE(c.view.currentLayout().options.value(2).selected);
    c.f.defaults.setInt(QStringLiteral("cap"), 1);
    c.f.b().setHistory({Done{"a", "home", c.f.clock.now().addSecs(-600), true}});
    EXPECT_TRUE(c.view.facts().locked);
    EXPECT_EQ(titles(), (QStringList{"Did It \u00b7 Finish", "Skipped"}));
}

// A long name on a short screen gives up only the lines the card is short of.
TEST(CheckIn, ALongNameGivesUpOnlyTheLinesTheScreenIsShortOf) {
    CheckIn::Facts f;
    f.name = QStringLiteral("A long walk around the lake and back again ").repeated(4);
    const CheckIn::Layout tall = CheckIn::layout(f, QSizeF(1280, 2000));
    const int lines = tall.name.block.lines;
    ASSERT_GE(lines, 3);
    const qreal fits = tall.card.height() + 2 * 24;  // the card and its margin above and below
    EXPECT_EQ(CheckIn::layout(f, QSizeF(1280, fits)).name.block.lines, lines);
    EXPECT_EQ(CheckIn::layout(f, QSizeF(1280, fits - 1)).name.block.lines, lines - 1);
}

// A chore's room states stand on one line between their label and the note field; the
// answers share one line too, the taller one as far below the field as the field is below
// the room states.
TEST(CheckIn, AChoresRowsStandOneUnderTheOtherEvenlySpaced) {
    CheckIn::Facts f;
    f.name = QStringLiteral("Bedroom");
    f.chore = true;
    const CheckIn::Layout l = CheckIn::layout(f, QSizeF(1280, 900));
    ASSERT_EQ(l.options.size(), 3);
    EXPECT_EQ(l.sub.lines, QStringList{"Log your break honestly \u2014 1 tap gets you right back in flow."});
    EXPECT_EQ(l.kicker.lines, QStringList{"WELCOME BACK"});
    // The medallion's badge on the card's middle line inside its padding, the kicker 22 under it.
    const qreal badge = 78 * 1.45;
    EXPECT_EQ(l.medal, QPointF(l.card.center().x(), l.card.top() + 36 + badge / 2));
    EXPECT_NEAR(l.kickerAt.y(), l.medal.y() + badge / 2 + 22, 0.01);
    // The name and the line under it span the card inside its padding of 36, 6 apart.
    EXPECT_EQ(l.nameAt, QPointF(l.card.left() + 36, l.kickerAt.y() + l.kicker.block.height + 6));
    EXPECT_EQ(l.subAt, QPointF(l.card.left() + 36, l.nameAt.y() + l.name.block.height + 6));
    // Their label centred on the card, 22 under the line above.
    EXPECT_EQ(l.pickLabel.lines, QStringList{"HOW WAS THE ROOM STARTING OUT?"});
    EXPECT_NEAR(l.pickLabelAt.x() + l.pickLabel.block.width / 2, l.card.center().x(), 0.01);
    EXPECT_NEAR(l.pickLabelAt.y(), l.subAt.y() + l.sub.block.height + 22, 0.01);
    qreal statesFoot = 0;
    for (const CheckIn::Option &o : l.options) {
        EXPECT_GE(o.rect.top(), l.pickLabelAt.y() + l.pickLabel.block.height);
        EXPECT_LE(o.rect.bottom(), l.field.top());
        EXPECT_NEAR(o.rect.center().y(), l.options[0].rect.center().y(), 0.01);
        statesFoot = qMax(statesFoot, o.rect.bottom());
    }
    // The room states' row is centred on the card, 10 between each two.
    EXPECT_NEAR((l.options.first().rect.left() + l.options.last().rect.right()) / 2, l.card.center().x(), 0.01);
    EXPECT_NEAR(l.options[1].rect.left() - l.options[0].rect.right(), 10, 0.01);
    const QRectF did = l.answers[0].rect, skip = l.answers[1].rect;
    EXPECT_NE(did.height(), skip.height());
    EXPECT_NEAR(did.center().y(), skip.center().y(), 0.01);
    EXPECT_NEAR(qMin(did.top(), skip.top()) - l.field.bottom(), l.field.top() - statesFoot, 0.01);
    // The pencil 16 in from the note field's left, on its middle.
    const qreal pencil = WFSymbol::extent(QStringLiteral("pencil.line"), 14).width();
    EXPECT_EQ(l.fieldSymbol, QPointF(l.field.left() + 16 + pencil / 2, l.field.center().y()));
    // The card ends its padding of 36 under the foot line.
    EXPECT_FALSE(l.footerPill);
    EXPECT_NEAR(l.card.bottom() - (l.footerAt.y() + l.footer.block.height), 36, 0.5);
}

// Each room state shows its face, its word and its colour; only the picked one is marked.
// Its pill holds the face and the word, 20 in from either end and 7 between.
TEST(CheckIn, EachRoomStateShowsItsFaceWordAndColourAndOnlyThePickIsMarked) {
    CheckIn::Facts f;
    f.name = QStringLiteral("Bedroom");
    f.chore = true;
    f.selected = 3;
    const CheckIn::Layout l = CheckIn::layout(f, QSizeF(1280, 900));
    struct Row {
        QString emoji, label;
        QColor colour;
        bool selected;
    } rows[] = {
        {"✨", "Spotless", WFTheme::mint, false},
        {"👌", "Normal", WFTheme::amber, false},
        {"🔥", "Rough", WFTheme::coral, true},
    };
    ASSERT_EQ(l.options.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const CheckIn::Option &o = l.options[i];
        const Row &r = rows[i];
        EXPECT_EQ(o.emoji.lines, QStringList{r.emoji}) << i;
        EXPECT_EQ(o.emojiFont, WFFont::emojiText(r.emoji, 15)) << i;
        EXPECT_EQ(o.emoji.font, o.emojiFont) << i;
        EXPECT_EQ(o.label.lines, QStringList{r.label}) << i;
        EXPECT_EQ(o.colour, r.colour) << i;
        EXPECT_EQ(o.selected, r.selected) << i;
        EXPECT_NEAR(o.rect.width(), 20 + o.emoji.block.width + 7 + o.label.block.width + 20, 0.01) << i;
        EXPECT_NEAR(o.rect.height(), 11 + qMax(o.emoji.block.height, o.label.block.height) + 11, 0.01) << i;
    }
}

// A name as long as a link may carry is laid out once, only as far as it can show, and
// the answers stay on the card.
TEST(CheckIn, AnOutsizeNameIsCutAndTheAnswersStayOnScreen) {
    Activity a = activity("walk", "outdoors");
    a.name = QStringLiteral("walk ").repeated(180000);  // 900,000 characters
    Card c(a);
    c.view.resize(1280, 800);
    const CheckIn::Layout &l = c.view.currentLayout();
    qsizetype shown = 0;
    for (const QString &line : l.name.lines) shown += line.size();
    EXPECT_LE(shown, WFText::maxChars + 1);
    for (const PaintedButton &b : l.buttons) EXPECT_TRUE(QRectF(0, 0, 1280, 800).contains(b.rect)) << b.name.toStdString();
    c.click("didIt");
    EXPECT_EQ(c.f.app->calls, QStringList{"finishBreak(true)"});
}
