// The brief reader card: chips, dateline, the switch to the built-in edition, section
// symbols, links and the work it does again on new inputs.
#include "brief_reader/brief_look.h"
#include "brief_reader/brief_page.h"
#include "brief_reader/briefing_view.h"

#include "kit/fonts.h"
#include "kit/symbols.h"
#include "kit/theme.h"
#include "tests/support/fake_manual_clock.h"
#include "platform/opener/recording_opener.h"

#include <QPaintEvent>
#include <QRawFont>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// The view is built from the clock and the opener, so both must be declared before it; members are
// initialised in the order of declaration.
struct Card {
    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(7, 30), Qt::LocalTime)};
    RecordingOpener opener;
    BriefingView view{clock, opener};
    QStringList calls;

    // The default locale belongs to the whole process and stays set after the test. It fixes the
    // language of text that follows it.
    Card() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        view.resize(660 + 44, 740 + 44);
    }
    // The callback keeps a pointer to this card, so the card must stay in place and outlive the
    // inputs that hold it.
    std::function<void()> call(const QString &name) {
        return [this, name] { calls << name; };
    }
    BriefingInputs inputs(std::optional<QString> text = std::nullopt) {
        BriefingInputs in;
        in.text = std::move(text);
        return in;
    }
    // Reads the texts from the finished layout, in its order, so tests can compare words without
    // looking at pixels.
    QStringList texts() const { return view.page()->layout().texts(); }
};
}  // namespace

TEST(BriefingView, ChipsFollowWritingAndTheCallbacksGiven) {
    struct Case {
        bool writing, refresh, copy, paste, expand;
        QStringList chips;
    };
    // While writing, the first chip turns into Writing…, even when no refresh callback is given.
    // With an expand callback the copy chip shortens to Prompt and a chip with an empty title
    // joins at the end. A callback left unset gives no chip.
    const QList<Case> cases = {
        {false, false, false, false, false, {}},
        {false, true, true, true, false, {"Refresh", "Copy Prompt", "Paste"}},
        {true, true, true, true, false, {"Writing\u2026", "Copy Prompt", "Paste"}},
        {true, false, false, false, false, {"Writing\u2026"}},
        {false, true, true, false, true, {"Refresh", "Prompt", ""}},
        {false, false, false, true, false, {"Paste"}},
    };
    for (const Case &c : cases) {
        Card card;
        BriefingInputs in = card.inputs();
        in.writing = c.writing;
        if (c.refresh) in.onRefresh = card.call("refresh");
        if (c.copy) in.onCopyPrompt = card.call("copyPrompt");
        if (c.paste) in.onPaste = card.call("paste");
        if (c.expand) in.onExpandFullscreen = card.call("fullscreen");
        card.view.setInputs(in);
        // Painting once before the chips and button areas are read makes them those of the present
        // inputs.
        card.view.grab();
        EXPECT_EQ(card.view.chipTitles(), c.chips) << c.chips.join('|').toStdString();
        // Each chip shown calls its own callback and nothing else.
        QStringList names = card.view.buttons().names();
        // The loop goes over the clickable areas and not the chips. In the row with Writing…
        // alone, a button would have no callback to log its name, so the comparison would fail:
        // that chip does not take clicks.
        for (const QString &name : names) {
            card.calls.clear();
            QTest::mouseClick(&card.view, Qt::LeftButton, {}, card.view.buttons().rect(name)->center().toPoint());
            EXPECT_EQ(card.calls, QStringList{name});
        }
    }
}

TEST(BriefingView, DatelineVariantsOnAFixedClock) {
    Card card;
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    // The expected text is made once through the locale, which ties down the pattern, and once as
    // a literal, which ties down the result.
    const QDateTime local = card.clock.now().toLocalTime();
    card.view.setInputs(card.inputs());
    EXPECT_EQ(card.view.datelineText(), en.toString(local, "dddd, MMMM d").toUpper() + " \u00b7 MORNING EDITION");
    EXPECT_EQ(card.view.datelineText(), "MONDAY, MARCH 2 \u00b7 MORNING EDITION");

    BriefingInputs in = card.inputs();
    in.editionLabel = "Evening edition";  // shown as given, not upper-cased
    card.view.setInputs(in);
    EXPECT_EQ(card.view.datelineText(), "MONDAY, MARCH 2 \u00b7 Evening edition");

    // The mere presence of the expand callback picks the short form. The edition label is still
    // set from before, yet it is left out.
    in.onExpandFullscreen = [] {};
    card.view.setInputs(in);
    EXPECT_EQ(card.view.datelineText(), en.toString(local, "ddd, MMM d").toUpper());
    EXPECT_EQ(card.view.datelineText(), "MON, MAR 2");

    // Read from the clock at each paint: a minute past midnight is the next day.
    card.clock.set(QDateTime(QDate(2026, 3, 3), QTime(0, 1), Qt::LocalTime));
    EXPECT_EQ(card.view.datelineText(), "TUE, MAR 3");
}

TEST(BriefingView, ATextThatShowsNothingGivesTheBuiltInEditionAndAnyOtherTheDocument) {
    struct Case {
        std::optional<QString> text;
        bool document;
    };
    // The choice depends on what would be visible, not on the length of the text. The 42 asterisks
    // go in pairs and leave an empty title, and headings without lines are dropped by the parser,
    // so neither leaves anything to show. A single letter among invisible characters, or one full
    // stop, is enough for the document.
    const QList<Case> cases = {
        {std::nullopt, false},
        {QString(), false},
        {QString(" \t\r\n\n\u00a0\u2028\u0085\v\f"), false},
        {QString("\u200b\n\u2060\ufeff\u00ad\u200d \u3164"), false},  // invisible characters
        {QString(QChar(0xffff)).repeated(20), false},                 // noncharacters
        {"# " + QString(42, '*'), false},                             // a title of markers
        {QString("## Weather\n\n## Calendar\n"), false},              // headings without lines
        {QString("## Weather\n- Rain by noon."), true},
        {QString("\u200b\n\u2060x"), true},
        {QString("just a line"), true},
        {QString("\n  .  \n"), true},
    };
    for (const Case &c : cases) {
        Card card;
        card.view.setInputs(card.inputs(c.text));
        card.view.grab();
        EXPECT_EQ(card.view.showsDocument(), c.document) << (c.text ? c.text->toStdString() : "(absent)");
        // The document cases have no title line, so they carry the parser's default headline,
        // which tells them apart from the built-in edition. For an empty list value(0) gives an
        // empty string and does not crash.
        EXPECT_EQ(card.texts().value(0), c.document ? "Today's Edition" : "Today at a Glance");
    }
}

TEST(BriefingView, BuiltInEditionTakesTheCallersFacts) {
    Card card;
    BriefingInputs in = card.inputs();
    card.view.setInputs(in);
    // With no facts at all the edition has four texts; the checks further down skip these with
    // mid(4).
    EXPECT_EQ(card.texts(),
              (QStringList{"Today at a Glance", "A calm snapshot of your day off-screen before the terminal opens.",
                           "ON TODAY'S CALENDAR", "Open runway \u2014 no meetings blocking your schedule right now."}));

    in.writing = true;
    // Seven events from 9:00 to 15:00 go in, and the first five are shown: the expected list ends
    // with Meeting 5 at 13:00.
    for (int i = 1; i <= 7; ++i)
        in.fallbackEvents.append({{"when", QString("%1:00").arg(8 + i)}, {"title", QString("Meeting %1").arg(i)}});
    // An event without a time keeps an empty text in the time's place, and one without a title is
    // called Event. Keys other than these two are ignored.
    in.fallbackEvents[1] = {{"title", "No time"}, {"extra", "ignored"}};
    in.fallbackEvents[2] = {{"when", "12:00"}};
    in.fallbackRoomCue = "Kitchen is due";  // no summary: no block at all
    in.empty = "A real brief arrives at 6:00.";
    // This note follows the events, and the text for a missing brief comes after it, at the very
    // end.
    in.fallbackLacks = "Not all of the day is listed.";
    card.view.setInputs(in);
    EXPECT_EQ(card.texts(),
              (QStringList{"Composing today's edition\u2026",
                           "Your AI writer is assembling weather, calendar context, and a daily pick right now.",
                           "ON TODAY'S CALENDAR", "9:00", "Meeting 1", "", "No time", "12:00", "Event", "12:00",
                           "Meeting 4", "13:00", "Meeting 5", "Not all of the day is listed.",
                           "A real brief arrives at 6:00."}));
    in.fallbackLacks.clear();

    in.fallbackBreakSummary = "3 breaks taken";
    // The summary opens the block and the room cue can only join it: here the summary stands
    // alone, and a few lines on the cue is added below it. Earlier, the cue without a summary
    // showed nothing.
    in.fallbackRoomCue = std::nullopt;
    in.fallbackEvents.clear();
    in.writing = false;
    card.view.setInputs(in);
    EXPECT_EQ(card.texts().mid(4), (QStringList{"HOME & MOMENTUM", "3 breaks taken", "A real brief arrives at 6:00."}));
    in.fallbackRoomCue = "Kitchen is due";
    card.view.setInputs(in);
    EXPECT_EQ(card.texts().mid(4),
              (QStringList{"HOME & MOMENTUM", "3 breaks taken", "Kitchen is due", "A real brief arrives at 6:00."}));
    EXPECT_EQ(card.view.page()->layout().symbols(), (QStringList{"calendar", "sparkles", "wand.and.stars"}));
}

TEST(BriefingView, DocumentShowsHeadlineLeadAndSectionCardsWithTheirSymbols) {
    Card card;
    // The laid-out texts differ from the parsed ones: section headings are upper-cased, a bullet's
    // dash is no longer part of its text, and the asterisks around calm are gone.
    card.view.setInputs(card.inputs("# **Bright** day\nA *calm* start.\n## Sunday reading\n- one\nplain\n## Notes\nx"));
    EXPECT_EQ(card.texts(),
              (QStringList{"Bright day", "A calm start.", "SUNDAY READING", "one", "plain", "NOTES", "x"}));
    EXPECT_EQ(card.view.page()->layout().symbols(), (QStringList{"sun.max.fill", "sparkle"}));

    struct Case {
        const char *heading;
        const char *symbol;
    };
    // Case does not matter, and a heading that fits two topics gets one symbol: Sunday reading
    // takes the sun and not the book. Already done gets the book although it has no separate word
    // about reading. A heading that fits nothing, or is empty, falls back to the sparkle.
    const Case cases[] = {
        {"Sunday reading", "sun.max.fill"},
        {"Bedroom reset", "house.fill"},
        {"Already done", "book.closed.fill"},
        {"Notes", "sparkle"},
        {"TOMORROW", "calendar"},
        {"Yesterday's goal", "target"},
        {"Sky watch", "sun.max.fill"},
        {"", "sparkle"},
        {"Quote", "book.closed.fill"},
    };
    for (const Case &c : cases) EXPECT_EQ(BriefLook::sectionSymbol(c.heading), c.symbol) << c.heading;
}

TEST(BriefingView, ParsesAgainOnlyWhenTheTextChanges) {
    Card card;
    BriefingInputs in = card.inputs("# One\nline");
    card.view.setInputs(in);
    card.view.grab();
    // The counts are taken after the first paint and compared as differences, so how much work the
    // first showing takes does not matter.
    const int parses = card.view.parses();
    const int layouts = card.view.page()->layoutsStarted();
    in.statusBanner = "Saved.";
    // A std::function cannot be compared with another, so new callbacks always look possibly
    // changed. The text has to be compared by itself to spare the parse.
    in.onRefresh = [] {};
    card.view.setInputs(in);
    card.view.setInputs(in);
    card.view.grab();
    EXPECT_EQ(card.view.parses(), parses);
    EXPECT_EQ(card.view.page()->layoutsStarted(), layouts);  // the body keeps its width: no new layout
    // One more parse exactly: the new text is read once, and reading the page's texts afterwards
    // adds none.
    in.text = "# Two\nline";
    card.view.setInputs(in);
    EXPECT_EQ(card.view.parses(), parses + 1);
    EXPECT_EQ(card.texts().value(0), "Two");
}

TEST(BriefingView, OnlyWebAndMailLinksOpenThroughTheOpener) {
    Card card;
    card.view.setInputs(card.inputs("[forecast](https://weather.example/x) and [secret](file:///etc/passwd)"));
    card.view.show();
    // The page needs a layout before positions can be read from it, and clicks are sent to a shown
    // widget.
    card.view.grab();
    const PageLayout &page = card.view.page()->layout();
    // This points into the page's own list of items, so it holds only as long as no new layout
    // replaces them. Nothing between here and the clicks changes the inputs.
    const PageItem *lead = nullptr;
    for (const PageItem &item : page.items)
        if (item.kind == PageItem::Text && item.layout->text().startsWith("forecast")) lead = &item;
    ASSERT_NE(lead, nullptr);
    const QTextLine line = lead->layout->lineAt(0);
    // Turns a character's index into a point on the page: cursorToX gives its left edge within the
    // line, 3 more pixels move inside the letter, and half the line height centres the point. The
    // result is in the page's coordinates, so the clicks go to the page and not to the card.
    const auto pointAt = [&](int index) {
        return (lead->rect.topLeft() + QPointF(line.cursorToX(index) + 3, line.height() / 2)).toPoint();
    };
    const int secret = lead->layout->text().indexOf("secret");
    // The file link is clicked first, while the list is still empty. The web link then opens by
    // the same way of aiming, which shows that clicks placed like this do reach links.
    QTest::mouseClick(card.view.page(), Qt::LeftButton, {}, pointAt(secret));
    EXPECT_TRUE(card.opener.opened.isEmpty());
    QTest::mouseClick(card.view.page(), Qt::LeftButton, {}, pointAt(0));
    EXPECT_EQ(card.opener.opened, QList<QUrl>{QUrl("https://weather.example/x")});
}

TEST(BriefingView, CardKeepsToItsMaxHeightAndTheSpinnerRunsOnlyWhileShownAndWriting) {
    Card card;
    QString text = "# Long\n";
    // Two hundred lines are far more than the limit holds, so the height that comes out is the
    // limit and not the text's own.
    for (int i = 0; i < 200; ++i) text += "A line of the brief that goes on.\n";
    BriefingInputs in = card.inputs(text);
    card.view.setInputs(in);
    // The limit of 820 is for the card itself; the widget is larger by the room for its shadow
    // above and below.
    const QMargins m = BriefingView::shadowMargins();
    EXPECT_EQ(card.view.sizeHint().height(), 820 + m.top() + m.bottom());
    EXPECT_EQ(card.view.maximumHeight(), 820 + m.top() + m.bottom());
    in.maxHeight = BriefingInputs::unbounded;
    card.view.setInputs(in);
    EXPECT_GT(card.view.sizeHint().height(), 2000);

    // Writing is switched on while the card is hidden, and this must not start the spinner.
    // Showing starts it, hiding stops it, and at the end it stops on a visible card because the
    // writing is over.
    in.writing = true;
    card.view.setInputs(in);
    EXPECT_FALSE(card.view.spinning());
    card.view.show();
    EXPECT_TRUE(card.view.spinning());
    card.view.hide();
    EXPECT_FALSE(card.view.spinning());
    card.view.show();
    in.writing = false;
    card.view.setInputs(in);
    EXPECT_FALSE(card.view.spinning());
}

namespace {
// The regions the view is asked to paint.
struct PaintLog : QObject {
    QList<QRegion> regions;
    // Returning false passes the event on, so the view still paints as usual while being watched.
    // The cast is sound because the type was tested first.
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) regions << static_cast<QPaintEvent *>(e)->region();
        return false;
    }
};
}  // namespace

TEST(BriefingView, ASpinnerTurnRepaintsOnlyTheSpinner) {
    Card card;
    BriefingInputs in = card.inputs();
    in.writing = true;
    card.view.setInputs(in);
    card.view.show();
    // Repaints arrive only for a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card.view));
    card.view.grab();  // a first paint places the spinner
    PaintLog log;
    // Installed after the full paint by grab, so that paint does not end up in the log.
    card.view.installEventFilter(&log);
    // Runs the event loop until the spinner's next turn brings a paint, or fails at the time
    // limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.regions.isEmpty(); }));
    const QRect turned = log.regions.first().boundingRect();
    // The whole region asked for must fit in 18 by 18 pixels; a repaint of the card or of its full
    // head would be far wider.
    EXPECT_LE(turned.width(), 18);
    EXPECT_LE(turned.height(), 18);
    EXPECT_TRUE(QRect(0, 0, card.view.width(), 80).contains(turned)) << "in the masthead";
}

TEST(BriefingView, EverySymbolTheCardsNameHasAGlyph) {
    const QRawFont raw = QRawFont::fromFont(WFFont::symbol(24));
    for (const char *name : {"newspaper.fill", "calendar", "house.fill", "book.closed.fill", "target", "sun.max.fill",
                             "doc.on.doc", "arrow.down.doc", "arrow.up.left.and.arrow.down.right", "info.circle.fill",
                             "wand.and.stars", "laptopcomputer", "iphone.and.arrow.forward", "leaf.fill",
                             "compass.drawing", "chevron.down", "chevron.up", "plus.circle.fill"}) {
        // A name has to pass two steps: it maps to a code point, and the symbol font has a glyph
        // for that code point. Missing the second would show an empty box or nothing.
        const auto cp = WFSymbol::codePoint(QString::fromLatin1(name));
        ASSERT_TRUE(cp.has_value()) << name;
        EXPECT_TRUE(raw.supportsCharacter(uint(*cp))) << name;
    }
    // The sparkle is known as a symbol but has no code point, so it cannot stand in the list
    // above.
    EXPECT_TRUE(WFSymbol::known("sparkle"));
    EXPECT_FALSE(WFSymbol::codePoint("sparkle"));
}

namespace {
// The card in a window on the program's dark canvas, as the workspace and the screens hold it.
struct ShownCard {
    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(7, 30), Qt::LocalTime)};
    RecordingOpener opener;
    QWidget window;
    // The window owns the view and deletes it. The clock and the opener are declared before the
    // window, so they are destroyed after it and outlive the view that was built from them.
    BriefingView *view = new BriefingView(clock, opener, &window);

    ShownCard() {
        QPalette pal = window.palette();
        // The dark canvas makes gaps visible: where the card leaves a pixel unpainted, this colour
        // shows and not the paper's.
        pal.setColor(QPalette::Window, WFTheme::canvas);
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        window.resize(760, 700);
        view->setGeometry(20, 20, 700, 640);
    }
    // What the window's backing store holds once nothing is left to paint.
    QImage shown() {
        // One round of events can post others, such as a layout that asks for a repaint, so a few
        // rounds are run before the picture is taken.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        // Taken from the screen and not with grab, which would paint the widgets anew and hide
        // leftovers of an earlier text. RGB32 makes the pixels opaque, so they compare directly
        // with the colour's rgb().
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The body's pixels, in the window, below the page's text and clear of the card's
    // rounded corners and border: they must all be the card's colour.
    QList<QPoint> wrongBelowText(const QImage &img) const {
        const QRect body(view->body()->mapTo(&window, QPoint(0, 0)), view->body()->size());
        // The scan begins 24 pixels above the end of the layout, where the page has no more text.
        // With the body's top at 150 and a layout 200 high it starts at 326. Window positions
        // serve as image positions, which needs a screen scale of one.
        const int textBottom = body.top() + int(std::ceil(view->page()->layout().height)) - 24;
        QList<QPoint> wrong;
        for (int y = textBottom; y < body.bottom() - 24; ++y)
            for (int x = body.left() + 2; x < body.right() - 2; ++x)
                if (img.pixel(x, y) != WFTheme::paper.rgb()) wrong << QPoint(x, y);
        return wrong;
    }
};
}  // namespace

TEST(BriefingView, TheBodyShowsTheCardColourAndOnlyTheCurrentTextAfterEveryChange) {
    ShownCard card;
    QString longBrief = "# A long headline over two lines of the card at least\n\n";
    for (int i = 0; i < 12; ++i) longBrief += "- A line of the brief that goes on for a while, wrapping.\n";
    BriefingInputs in;
    in.text = longBrief;
    card.view->setInputs(in);
    card.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card.window));
    // The long brief has to be on screen first, so that there is old text for the shorter one to
    // leave behind.
    card.shown();
    // The changes build on one another and must run in this order: the banner stays through both
    // resizes, and the built-in edition comes in while the banner is still set.
    const std::function<void()> changes[] = {
        [&] {  // a short text over the long one
            in.text = QStringLiteral("# Short\n\nOne line.");
            card.view->setInputs(in);
        },
        [&] {  // a status banner pushes the body down
            in.statusBanner = QStringLiteral("The brief script ended with an error.");
            card.view->setInputs(in);
        },
        [&] { card.view->setGeometry(20, 20, 640, 600); },  // a narrower, shorter window
        [&] { card.view->setGeometry(20, 20, 700, 640); },
        [&] {  // the built-in edition, after the brief
            in.text = std::nullopt;
            card.view->setInputs(in);
        },
    };
    // Counts from zero in the order above, so a failure at step 2 means the narrower window.
    int step = 0;
    for (const auto &change : changes) {
        change();
        const QImage img = card.shown();
        const QList<QPoint> wrong = card.wrongBelowText(img);
        EXPECT_TRUE(wrong.isEmpty()) << "step " << step << ": " << wrong.size() << " pixels not the card's colour, first at "
                                     << wrong.value(0).x() << "," << wrong.value(0).y();
        ++step;
    }
}

TEST(BriefingView, TheHeadKeepsItsChipsWholeAndTheDatelineGivesWayAtEveryWidth) {
    BriefingInputs in;
    in.writing = true;
    in.onRefresh = [] {};
    in.onCopyPrompt = [] {};
    in.onPaste = [] {};
    in.daylightSummary = QStringLiteral("\u2600 7:05 AM\u20135:48 PM");
    // The longest weekday and month names together, to put the most pressure on the space beside
    // the chips.
    const QString date = QStringLiteral("WEDNESDAY, SEPTEMBER 30 \u00b7 MORNING EDITION");
    for (const qreal w : {320.0, 420.0, 540.0, 660.0, 1200.0}) {
        // The card does not start at zero, so a position reckoned from the widget's edge and not
        // from the card's would be noticed.
        const QRectF card(22, 14, w, 600);
        const BriefMasthead m = BriefMasthead::layoutOf(in, date, card);
        // A failed count must stop the test here, since the spinner is read without a further
        // check below.
        ASSERT_EQ(m.chips.size(), 2) << w;  // copy and paste; no refresh while writing
        ASSERT_TRUE(m.spinner) << w;
        // The chip row begins 7 pixels left of the spinner, and the texts beside it are measured
        // against that edge.
        const qreal chipsLeft = m.spinner->x() - 7;
        for (const auto &c : m.chips) {
            EXPECT_GE(c.rect.left(), chipsLeft) << w;
            // Chips stay 24 pixels inside the card's right edge: for a width of 320 that is 22 +
            // 320 - 24 = 318. The tiny allowance absorbs rounding in sums of doubles.
            EXPECT_LE(c.rect.right(), card.right() - 24 + 1e-9) << w;
            EXPECT_EQ(c.rect.height(), 24) << w;
        }
        if (m.paper) {
            // A width below zero counts as nothing shown, so then just the starting point has to
            // keep clear. Otherwise the dateline must end at least 8 pixels before the chips.
            EXPECT_LE(m.datelineAt.x() + std::max(0.0, m.datelineWidth), chipsLeft - 8 + 1e-9) << w;
            if (m.daylightAt) EXPECT_LE(m.daylightAt->x() + m.daylightWidth, chipsLeft - 8 + 1e-9) << w;
        }
    }
    // Wide, all of the dateline shows; narrow, it is cut.
    EXPECT_GT(BriefMasthead::layoutOf(in, date, QRectF(0, 0, 1200, 600)).datelineWidth,
              BriefMasthead::layoutOf(in, date, QRectF(0, 0, 420, 600)).datelineWidth);
}

TEST(BriefingView, ANewDayShowsItsDateline) {
    Card card;
    card.view.setInputs(card.inputs());
    const QString first = card.view.masthead().dateline;
    // From 7:30 to 8:30 on the same day: being told that the clock moved must leave the dateline
    // as it was.
    card.clock.advance(3600);
    card.view.clockMoved();
    EXPECT_EQ(card.view.masthead().dateline, first);
    // Now it is 8:30 on the next day. The masthead keeps the dateline it was laid out with, so
    // clockMoved has to be called before the new date is in it, while datelineText reads the clock
    // itself.
    card.clock.advance(24 * 3600);
    card.view.clockMoved();
    EXPECT_NE(card.view.masthead().dateline, first);
    EXPECT_EQ(card.view.masthead().dateline, card.view.datelineText());
}
