// The view kit: fonts and symbols are really there, the glyph table, the medallion's mark,
// category titles, text limits, the blur and the hold-to-unlock timing.
#include "kit/backdrop.h"
#include "kit/emblems.h"
#include "kit/fonts.h"
#include "kit/glow.h"
#include "kit/hold_to_unlock.h"
#include "kit/pretty.h"
#include "kit/rays.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"
#include "tests/screens/test_clock.h"
#include "tests/screens/thread_waits.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

TEST(ScreenKit, FontsTheScreensUseAreInstalled) {
    EXPECT_TRUE(WFFont::missingFamilies().isEmpty()) << WFFont::missingFamilies().join(", ").toStdString();
}

namespace {
// The width of the ink of `text` drawn by the kit on an image in `font`.
int inkWidth(const QString &text, const QFont &font) {
    QImage img(600, 80, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        WFText::draw(p, QPointF(10, 10), 0, text, font, Qt::white);
    }
    int left = img.width(), right = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
    return right - left;
}
}  // namespace

// A half size (15.5, 11.5) is measured and drawn between its whole neighbours, not
// rounded to one of them.
TEST(ScreenKit, HalfPixelFontSizesAreKept) {
    const QString text = QStringLiteral("Pick an activity myself");
    const struct {
        const char *face;
        std::function<QFont(qreal)> font;
        qreal px;
    } cases[] = {
        {"system bold", [](qreal s) { return WFFont::system(s, WFFont::Bold); }, 15.5},
        {"rounded semibold", [](qreal s) { return WFFont::rounded(s, WFFont::Semibold); }, 15.5},
        {"rounded tracked", [](qreal s) { return WFFont::tracked(WFFont::rounded(s, WFFont::Heavy), 1.5); }, 15.5},
        {"rounded", [](qreal s) { return WFFont::rounded(s); }, 11.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.face);
        const QFont lo = c.font(c.px - 0.5), mid = c.font(c.px), hi = c.font(c.px + 0.5);
        const WFText::Block a = WFText::measure(text, lo), b = WFText::measure(text, mid),
                            d = WFText::measure(text, hi);
        EXPECT_LT(a.width, b.width);
        EXPECT_LT(b.width, d.width);
        EXPECT_LE(a.height, b.height);
        EXPECT_LE(b.height, d.height);
        EXPECT_LT(inkWidth(text, lo), inkWidth(text, mid));
        EXPECT_LT(inkWidth(text, mid), inkWidth(text, hi));
    }
    // Whole sizes stay pixel sizes.
    EXPECT_EQ(WFFont::rounded(16).pixelSize(), 16);
}

TEST(ScreenKit, EverySymbolTheScreensNameHasAGlyphInTheSymbolFont) {
    const QRawFont raw = QRawFont::fromFont(WFFont::symbol(24));
    for (const char *name : {"sparkles", "arrow.right", "arrow.clockwise", "clock", "checkmark", "plus", "lock.fill",
                             "lock.open.rotation", "pencil.line", "star.fill", "applewatch.radiowaves.left.and.right",
                             "arrow.uturn.backward", "sun.horizon.fill", "mountain.2.fill", "moon.stars.fill"}) {
        const auto cp = WFSymbol::codePoint(QString::fromLatin1(name));
        ASSERT_TRUE(cp.has_value()) << name;
        EXPECT_TRUE(raw.supportsCharacter(uint(*cp))) << name;
    }
    // The font has no sunset: it is drawn by hand, and still shows.
    EXPECT_FALSE(WFSymbol::codePoint(QStringLiteral("sunset.fill")));
    EXPECT_TRUE(WFSymbol::known(QStringLiteral("sunset.fill")));
    EXPECT_FALSE(WFSymbol::path(QStringLiteral("sunset.fill"), QPointF(0, 0), 20).isEmpty());
    // An unmapped name draws a visible ring rather than nothing.
    EXPECT_FALSE(WFSymbol::path(QStringLiteral("no.such.symbol"), QPointF(0, 0), 20).isEmpty());
}

TEST(ScreenKit, ActivityGlyphReplacesOnlyTheWholeMarkedEmoji) {
    struct Case {
        QString emoji;
        QString symbol;  // empty: shown as the emoji itself
    } cases[] = {
        {QString::fromUcs4(U"\U0001F305"), "sun.horizon.fill"},
        {QString::fromUcs4(U"\U0001F304"), "sun.horizon.fill"},
        {QString::fromUcs4(U"\U0001F307"), "sunset.fill"},
        {QString::fromUcs4(U"\U0001F3DE\uFE0F"), "mountain.2.fill"},
        {QString::fromUcs4(U"\U0001F3DE"), "mountain.2.fill"},
        {QString::fromUcs4(U"\U0001F3DE\uFE0F!"), ""},
        {QString::fromUcs4(U"\U0001F303"), "moon.stars.fill"},
        {QString::fromUcs4(U"\U0001F30C"), "moon.stars.fill"},
        {QString::fromUcs4(U"\U0001F6B6"), ""},
    };
    for (const Case &c : cases) {
        const auto g = WFActivityGlyphText::glyphFor(c.emoji);
        EXPECT_EQ(g ? g->symbol : QString(), c.symbol) << c.emoji.toStdString();
    }
}

namespace {
// The glyphs `text` is laid out as in `font`: per run, its family and glyph indexes.
QStringList glyphRuns(const QString &text, const QFont &font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList runs;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        QStringList glyphs;
        for (quint32 g : run.glyphIndexes()) glyphs << QString::number(g);
        runs << run.rawFont().familyName() + QLatin1Char(':') + glyphs.join(QLatin1Char(','));
    }
    return runs;
}
}  // namespace

// An activity's symbol is drawn in the font the kit picks for it (the picker and dial tiles,
// the badges and the landed card all take it from WFFont::emojiText): a sequence the colour
// font joins is one glyph of it, also where a text font has a part of it (the heart of a
// kiss, the digit of a keycap) or has the U+FE0F that asks for the colour form; what the
// colour font lacks still comes from a text face, and plain letters and digits are text.
TEST(ScreenKit, AnActivitySymbolIsDrawnAsTheGlyphsTheColourFontJoins) {
    const QString emoji = WFFont::emojiFamily, text = WFFont::systemFamily;
    const struct {
        const char *what;
        QString symbol;
        QStringList families;  // of the glyphs, sorted; one entry per glyph
    } cases[] = {
        {"kiss with two skin tones",
         QString::fromUcs4(U"\U0001F469\U0001F3FD\u200D\u2764\uFE0F\u200D\U0001F48B\u200D\U0001F468\U0001F3FF"),
         {emoji}},
        {"the same without the selector",
         QString::fromUcs4(U"\U0001F469\U0001F3FD\u200D\u2764\u200D\U0001F48B\u200D\U0001F468\U0001F3FF"),
         {emoji}},
        {"red heart", QString::fromUcs4(U"\u2764\uFE0F"), {emoji}},
        {"keycap one", QString::fromUcs4(U"1\uFE0F\u20E3"), {emoji}},
        {"woman in lotus position", QString::fromUcs4(U"\U0001F9D8\u200D\u2640\uFE0F"), {emoji}},
        {"flag", QString::fromUcs4(U"\U0001F1E9\U0001F1EA"), {emoji}},
        {"leaf", QString::fromUcs4(U"\U0001F33F"), {emoji}},
        {"emoji and a letter", QString::fromUcs4(U"\U0001F642A"), {text, emoji}},
        {"a letter", QStringLiteral("A"), {text}},
        {"a digit", QStringLiteral("7"), {text}},
        {"a Greek letter", QString::fromUcs4(U"\u03A9"), {text}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QFont font = WFFont::emojiText(c.symbol, 40);
        EXPECT_EQ(WFFont::pixelSizeOf(font), 40);
        const QStringList runs = glyphRuns(c.symbol, font);
        QStringList families;
        for (const QString &run : runs) {
            const QString family = run.section(QLatin1Char(':'), 0, 0);
            for (const QString &glyph : run.section(QLatin1Char(':'), 1).split(QLatin1Char(','))) {
                EXPECT_NE(glyph, QStringLiteral("0")) << "a missing glyph in " << run.toStdString();
                families << family;
            }
        }
        families.sort();
        EXPECT_EQ(families.join(QStringLiteral(", ")).toStdString(),
                  c.families.join(QStringLiteral(", ")).toStdString())
            << runs.join(QStringLiteral(" | ")).toStdString();
    }
}

namespace {
// Where drawing `emoji` changed an image against drawing an empty text: the glyph's ink.
QRect glyphInk(const std::function<void(QPainter &, const QString &)> &draw, const QString &emoji) {
    auto image = [&](const QString &text) {
        QImage img(480, 320, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        draw(p, text);
        return img;
    };
    const QImage with = image(emoji), without = image(QString());
    QRect ink;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) ink |= QRect(x, y, 1, 1);
    return ink;
}
}  // namespace

// A long cluster the emoji font draws as several glyphs (a joined sequence it does not know:
// a cat, a unicorn and a cat) is fitted into the tile or badge face it stands on, in each
// size the screens draw it; a single emoji is drawn there at its full size.
TEST(ScreenKit, AnActivityGlyphStaysInsideItsFrame) {
    const QString parade = QString::fromUcs4(U"\U0001F408\u200D\U0001F984\u200D\U0001F408\u200D\U0001F984");
    const QString leaf = QString::fromUcs4(U"\U0001F33F");
    const QPointF centre(240, 160);
    const struct {
        const char *where;
        qreal side, fontSize;
        bool badge;  // drawn as a medallion of that side, else as a glyph on a tile of that side
    } cases[] = {{"dial tile", 72, 42, false}, {"picker tile", 46, 25, false}, {"check-in badge", 78, 78 * 0.46, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        const QRectF tile(centre - QPointF(c.side / 2, c.side / 2), QSizeF(c.side, c.side));
        const auto onTile = [&](QPainter &p, const QString &e) {
            if (!c.badge) return WFActivityGlyphText::paint(p, tile, e, c.fontSize);
            WFMedallion::Look look;
            look.size = c.side;
            look.emoji = e;
            WFMedallion::paint(p, centre, look);
        };
        const QRect paradeInk = glyphInk(onTile, parade);
        EXPECT_TRUE(tile.toAlignedRect().contains(paradeInk))
            << "ink " << paradeInk.width() << " by " << paradeInk.height() << " on a tile of " << c.side;
        EXPECT_GT(paradeInk.width(), c.side / 2) << "fitted, not shrunk to a speck";
        const QRectF roomy(centre - QPointF(200, 100), QSizeF(400, 200));
        const QRect freeLeaf =
            glyphInk([&](QPainter &p, const QString &e) { WFActivityGlyphText::paint(p, roomy, e, c.fontSize); }, leaf);
        EXPECT_EQ(glyphInk(onTile, leaf), freeLeaf);
    }
}

TEST(ScreenKit, MedallionShowsTheSymbolOverTheEmojiAndNothingWithoutEither) {
    WFMedallion::Look s;
    EXPECT_EQ(WFMedallion::markFor(s), WFMedallion::Mark::None);
    s.emoji = QStringLiteral("🌿");
    EXPECT_EQ(WFMedallion::markFor(s), WFMedallion::Mark::Emoji);
    s.symbol = QStringLiteral("sparkles");
    EXPECT_EQ(WFMedallion::markFor(s), WFMedallion::Mark::Symbol);
    EXPECT_DOUBLE_EQ(WFWheelEmblem::hubLineWidth(24), 1.2);
    EXPECT_NEAR(WFWheelEmblem::hubLineWidth(28), 1.26, 1e-9);
}

TEST(ScreenKit, CategoryTitles) {
    EXPECT_EQ(pretty(QStringLiteral("outdoor-chore")), QStringLiteral("Outdoor Chore"));
    EXPECT_EQ(pretty(QStringLiteral("home")), QStringLiteral("Home"));
    EXPECT_EQ(pretty(QStringLiteral("movement-LIGHT")), QStringLiteral("Movement Light"));
}

TEST(ScreenKit, TextIsCutAtItsLineLimitAndShrinksNoFurtherThanAllowed) {
    const QString longText = QStringLiteral("A very long activity name that cannot possibly fit on two short lines");
    const QFont f = WFFont::rounded(40, WFFont::Black);
    const WFText::Block two = WFText::measure(longText, f, 300, 2);
    EXPECT_EQ(two.lines, 2);
    EXPECT_TRUE(two.cut);
    const QFont shrunk = WFText::shrinkToFit(longText, f, 300, 2, 0.6);
    EXPECT_GE(shrunk.pixelSize(), 24);
    EXPECT_LT(shrunk.pixelSize(), 40);
    // Data is plain text: markup and ampersands are drawn as they are.
    const WFText::Block amp = WFText::measure(QStringLiteral("<b>R&D</b>"), WFFont::system(14));
    EXPECT_GT(amp.width, WFText::measure(QStringLiteral("R&D"), WFFont::system(14)).width);
}

// An outsize text (a title from a link or the phone) is laid out only as far as a screen
// could show it, cut where a whole character ends.
TEST(ScreenKit, OneTextBlockLaysOutAtMostItsCapCutOnAWholeCharacter) {
    const QFont f = WFFont::rounded(15);
    const QString x(1, QLatin1Char('x'));
    const struct {
        const char *what;
        QString text;
        bool cut;
    } cases[] = {
        {"exactly the cap", QString(WFText::maxChars, QLatin1Char('x')), false},
        {"one over", QString(WFText::maxChars + 1, QLatin1Char('x')), true},
        // Four code units a thumb with its skin tone: the cap falls inside one.
        {"inside a character", x + QStringLiteral("👍🏽").repeated(WFText::maxChars / 4 + 10), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const WFText::Prepared one = WFText::prepare(c.text, f);
        ASSERT_EQ(one.lines.size(), 1);
        EXPECT_EQ(one.block.cut, c.cut);
        const QString &shown = one.lines.first();
        if (!c.cut) {
            EXPECT_EQ(shown, c.text);
            continue;
        }
        EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
        const QString kept = shown.chopped(1);
        EXPECT_LE(kept.size(), WFText::maxChars);
        EXPECT_TRUE(c.text.startsWith(kept));
        if (c.text.startsWith(x + QStringLiteral("👍"))) EXPECT_EQ((kept.size() - 1) % 4, 0) << kept.size();
    }
    // A 900,000-character title wrapped in a column: no more lines than its cap makes.
    const WFText::Prepared huge = WFText::prepare(QStringLiteral("word ").repeated(180000), f, 600);
    qsizetype shown = 0;
    for (const QString &line : huge.lines) shown += line.size();
    EXPECT_LE(shown, WFText::maxChars + 1);
    EXPECT_TRUE(huge.block.cut);
}

namespace {
struct Hold {
    TestClock clock;
    int fired = 0;
    HoldToUnlock control{clock, [this] { ++fired; }};
    QPoint centre() const { return control.rect().center(); }
    void press() { QTest::mousePress(&control, Qt::LeftButton, {}, centre()); }
    void drift(int dx) {
        QMouseEvent move(QEvent::MouseMove, QPointF(centre() + QPoint(dx, 0)), control.mapToGlobal(QPointF(centre())),
                         Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&control, &move);
    }
    void after(double seconds) {
        clock.advance(seconds);
        control.poll();
    }
};
}  // namespace

TEST(HoldToUnlock, FiresOnceAfterThreeSecondsAndNotBefore) {
    Hold h;
    h.press();
    h.after(2.9);
    EXPECT_EQ(h.fired, 0);
    EXPECT_TRUE(h.control.pressing());
    EXPECT_NEAR(h.control.fillWidth(), 270 * 2.9 / 3, 0.01);
    h.after(0.1);
    EXPECT_EQ(h.fired, 1);
    EXPECT_FALSE(h.control.pressing());
    h.after(5);
    QTest::mouseRelease(&h.control, Qt::LeftButton, {}, h.centre());
    EXPECT_EQ(h.fired, 1);
}

TEST(HoldToUnlock, ReleasingEarlyCancelsAndTheFillFallsBackInAFifthOfASecond) {
    Hold h;
    h.press();
    h.after(2.9);
    QTest::mouseRelease(&h.control, Qt::LeftButton, {}, h.centre());
    EXPECT_FALSE(h.control.pressing());
    EXPECT_NEAR(h.control.fillWidth(), 261, 0.5);
    h.after(0.1);
    EXPECT_GT(h.control.fillWidth(), 0);
    h.after(0.1);
    EXPECT_DOUBLE_EQ(h.control.fillWidth(), 0);
    h.after(3);
    EXPECT_EQ(h.fired, 0);
}

TEST(HoldToUnlock, DriftingMoreThanTenPixelsCancels) {
    for (const auto &[dx, fires] : {std::pair{9, 1}, std::pair{10, 1}, std::pair{11, 0}}) {
        Hold h;
        h.press();
        h.after(1);
        h.drift(dx);
        h.after(2.5);
        EXPECT_EQ(h.fired, fires) << "drift " << dx;
    }
}

TEST(ScreenKit, BlurKeepsFlatColourFlatSpreadsAPointEvenlyAndStretchesToTheAskedSize) {
    struct Case {
        QSize from, to;
    } cases[] = {{{906, 138}, {906, 207}}, {{41, 17}, {41, 17}}, {{3, 5}, {3, 8}}, {{1, 1}, {1, 1}}};
    for (const Case &c : cases) {
        for (const QColor flat : {QColor(255, 255, 255), QColor(200, 40, 90, 128)}) {
            QImage img(c.from, QImage::Format_ARGB32_Premultiplied);
            img.fill(flat);
            const QRgb expected = img.pixel(0, 0);
            WFGlow::blurImage(img, 5, c.to);
            ASSERT_EQ(img.size(), c.to);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    ASSERT_EQ(img.pixel(x, y), expected)
                        << c.from.width() << "x" << c.from.height() << " at " << x << "," << y;
        }
    }
    // A bright square in the middle spreads the same way left and right, up and down.
    QImage dot(64, 64, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    for (int y = 30; y < 34; ++y)
        for (int x = 30; x < 34; ++x) dot.setPixel(x, y, qRgba(255, 255, 255, 255));
    WFGlow::blurImage(dot, 4);
    EXPECT_GT(qAlpha(dot.pixel(31, 31)), 0);
    EXPECT_LT(qAlpha(dot.pixel(31, 31)), 255);
    EXPECT_GT(qAlpha(dot.pixel(27, 31)), 0);
    for (int d = 1; d < 8; ++d) {
        EXPECT_EQ(dot.pixel(31 - d, 31), dot.pixel(32 + d, 31)) << d;
        EXPECT_EQ(dot.pixel(31, 31 - d), dot.pixel(31, 32 + d)) << d;
    }
    EXPECT_EQ(qAlpha(dot.pixel(2, 2)), 0);
}

TEST(ScreenKit, BoxBlurIsTheExactMeanOfTheBoxOnBothPixelFormats) {
    // The plain mean of each byte's box, rows then columns, edges repeated.
    auto reference = [](const QImage &in, int r) {
        const int w = in.width(), h = in.height(), bpp = in.depth() / 8;
        QImage rows = in, out = in;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * bpp; ++x) {
                int sum = 0;
                for (int i = -r; i <= r; ++i) sum += in.constScanLine(y)[qBound(0, x / bpp + i, w - 1) * bpp + x % bpp];
                rows.scanLine(y)[x] = uchar(sum / (2 * r + 1));
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * bpp; ++x) {
                int sum = 0;
                for (int i = -r; i <= r; ++i) sum += rows.constScanLine(qBound(0, y + i, h - 1))[x];
                out.scanLine(y)[x] = uchar(sum / (2 * r + 1));
            }
        return out;
    };
    quint32 seed = 7;
    for (const QImage::Format format : {QImage::Format_Alpha8, QImage::Format_ARGB32_Premultiplied}) {
        QImage img(37, 23, format);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.bytesPerLine(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                img.scanLine(y)[x] = uchar(seed >> 24);
            }
        // A row whose 17-byte box sums to 4096: 240.94…, which a coarse reciprocal rounds up.
        for (int x = 0; x < 17; ++x) img.scanLine(0)[x * img.depth() / 8] = x == 0 ? 240 : 241;
        for (const int r : {1, 3, 8, 25}) {
            QImage blurred = img;
            WFGlow::boxBlur(blurred, r);
            const QImage expected = reference(img, r);
            const size_t rowBytes = size_t(img.width() * img.depth() / 8);
            for (int y = 0; y < img.height(); ++y)
                ASSERT_EQ(std::memcmp(blurred.constScanLine(y), expected.constScanLine(y), rowBytes), 0)
                    << "depth " << img.depth() << " radius " << r << " row " << y;
        }
    }
}

namespace {
// The glow as the blur of the full-size silhouette, three passes of one box radius.
QImage fullSizeGlow(const QPainterPath &shape, QColor color, qreal radius, QSize canvas, QPointF at) {
    const int pad = int(std::ceil(radius * 1.5)) + 2;
    const QRectF b = shape.boundingRect();
    QImage mask(int(std::ceil(b.width())) + 2 * pad, int(std::ceil(b.height())) + 2 * pad, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.translate(pad - b.left(), pad - b.top());
        mp.fillPath(shape, Qt::black);
    }
    const qreal sigma = radius / 2;
    const int box = int(std::round((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    for (int i = 0; i < 3; ++i) WFGlow::boxBlur(mask, box);
    QImage out(canvas, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QImage glow(mask.size(), QImage::Format_ARGB32_Premultiplied);
    glow.fill(color);
    {
        QPainter gp(&glow);
        gp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        gp.drawImage(0, 0, mask);
    }
    QPainter p(&out);
    p.drawImage(at + b.topLeft() - QPointF(pad, pad), glow);
    return out;
}
}  // namespace

TEST(ScreenKit, GlowKeptSmallLooksLikeTheFullSizeBlurAndIsMadeAgainOnceDropped) {
    struct Case {
        const char *name;
        QRectF card;
        qreal corner, radius;
    } cases[] = {{"reading card", {0, 0, 616, 714}, 22, 22}, {"check-in card", {0, 0, 640, 420}, 26, 30},
                 {"morning card", {0, 0, 560, 380}, 26, 26}, {"medallion", {0, 0, 96, 96}, 48, 18},
                 {"button", {0, 0, 180, 44}, 22, 14},        {"odd sizes", {0.5, 0.25, 101.3, 37.7}, 9, 23}};
    for (const Case &c : cases) {
        QPainterPath shape;
        shape.addRoundedRect(c.card, c.corner, c.corner);
        const QColor color = QColor::fromRgbF(0.1, 0.2, 0, 0.5);
        const QSize canvas = (c.card.size() + QSizeF(4 * c.radius + 20, 4 * c.radius + 20)).toSize();
        const QPointF at(2 * c.radius + 7, 2 * c.radius + 3);
        const QImage expected = fullSizeGlow(shape, color, c.radius, canvas, at);
        WFGlow::clearCache();
        QImage got(canvas, QImage::Format_ARGB32_Premultiplied);
        for (int round = 0; round < 2; ++round) {
            got.fill(Qt::transparent);
            QPainter p(&got);
            WFGlow::paint(p, QStringLiteral("test"), shape.translated(at), color, c.radius);
            p.end();
            EXPECT_EQ(WFGlow::cachedImages(), 1) << c.name;
            int worst = 0;
            for (int y = 0; y < canvas.height(); ++y)
                for (int x = 0; x < canvas.width(); ++x)
                    worst = qMax(worst, std::abs(qAlpha(got.pixel(x, y)) - qAlpha(expected.pixel(x, y))));
            // At most 4 of the colour's 128 levels anywhere: no step the eye can find.
            EXPECT_LE(worst, 4) << c.name << (round ? " made again" : "");
            WFGlow::clearCache();
        }
    }
}

#include "kit/dial_arc.h"

TEST(ScreenKit, DialRingComputedByHandLooksLikeTheOnePaintedAtOneAndTwoTimes) {
    // The stage card's ring is computed pixel by pixel; the break dial's is painted. Both
    // must show the same ring: track, arc with its round ends and its clockwise colours.
    const WFDialArc::Look look{
        8, QColor::fromRgbF(1, 1, 1, 0.07), {{0, QColor(40, 200, 150, 140)}, {1, QColor(40, 200, 150)}}};
    const QColor under(21, 20, 28);
    for (const qreal dpr : {1.0, 2.0}) {
        for (const qreal progress : {0.0, 0.03, 0.28, 0.5, 0.78, 1.0}) {
            const QImage byHand = WFDialArc::image(140, progress, look, dpr, under);
            QImage painted(byHand.size(), QImage::Format_ARGB32_Premultiplied);
            painted.setDevicePixelRatio(dpr);
            painted.fill(under);
            {
                QPainter p(&painted);
                p.setRenderHint(QPainter::Antialiasing);
                const qreal side = byHand.width() / dpr;
                WFDialArc::paint(p, QRectF(side / 2 - 70, side / 2 - 70, 140, 140), progress, look);
            }
            // Edges differ by a little coverage; a misplaced arc, end or colour differs by far more.
            qint64 total = 0;
            int worst = 0;
            for (int y = 0; y < byHand.height(); ++y)
                for (int x = 0; x < byHand.width(); ++x) {
                    const QRgb a = byHand.pixel(x, y), b = painted.pixel(x, y);
                    const int d = std::max(
                        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                    total += d;
                    worst = std::max(worst, d);
                }
            const double mean = double(total) / (byHand.width() * byHand.height());
            EXPECT_LT(mean, 0.8) << "dpr " << dpr << " progress " << progress;
            EXPECT_LT(worst, 60) << "dpr " << dpr << " progress " << progress;
        }
    }
}

namespace {
// The largest difference of a colour channel between two images, and how many pixels
// differ by more than `slack`, away from `skip` pixels around a point.
struct Difference {
    int worst = 0;
    qint64 beyond = 0;
};
Difference differenceOf(const QImage &a, const QImage &b, int slack, QPointF around = {}, double skip = 0) {
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (skip > 0 && std::hypot(x + 0.5 - around.x(), y + 0.5 - around.y()) < skip) continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int c = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            d.worst = std::max(d.worst, c);
            if (c > slack) ++d.beyond;
        }
    return d;
}

// The backdrop as the raster engine paints it: the canvas and a radial gradient.
void paintBackdrop(QPainter &p, QSizeF area, const QColor &tint) {
    p.fillRect(QRectF(QPointF(0, 0), area), WFTheme::canvas);
    const QPointF top(area.width() / 2, 0);
    QRadialGradient glow(top, 680, top, 40);
    glow.setColorAt(0, WFTheme::alpha(tint, 0.14));
    glow.setColorAt(0.5, WFTheme::alpha(tint, 0.03));
    glow.setColorAt(1, Qt::transparent);
    p.fillRect(QRectF(QPointF(0, 0), area), glow);
}

// The rays as the raster engine paints them: sixteen antialiased wedges under a radial
// gradient of the colour.
void paintWedges(QPainter &p, const WFRays::Look &look) {
    const double W = look.area.width(), H = look.area.height();
    const QPointF c(W / 2, H / 2);
    const double reach = 0.6 * std::max(W, H);
    QRadialGradient mask(c, reach);
    mask.setColorAt(0, WFTheme::alpha(look.colour, look.strength));
    mask.setColorAt(0.5, WFTheme::alpha(look.colour, look.strength * 0.5));
    mask.setColorAt(1, WFTheme::alpha(look.colour, 0));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(mask);
    const double R = reach / std::cos(M_PI / 32) + 2;
    for (int i = 0; i < 16; ++i) {
        const double th = look.angle + 2 * M_PI * i / 16;
        const QPointF wedge[3] = {c, c + R * QPointF(std::cos(th - M_PI / 32), std::sin(th - M_PI / 32)),
                                  c + R * QPointF(std::cos(th + M_PI / 32), std::sin(th + M_PI / 32))};
        p.drawConvexPolygon(wedge, 3);
    }
    p.restore();
}

QImage imageOf(QSize size, qreal dpr, const std::function<void(QPainter &)> &paint) {
    QImage img(size * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    QPainter p(&img);
    paint(p);
    return img;
}
}  // namespace

// The backdrop is computed by hand in runs of one level of 255: it shows the painted
// glow to within a level or two, on any width (the glow's centre between two pixels on
// odd ones), at twice the pixels, in each tint.
TEST(ScreenKit, BackdropComputedByHandLooksLikeThePaintedGlow) {
    const struct {
        QSize size;
        qreal dpr;
        QColor tint;
    } cases[] = {{{1280, 800}, 1, WFTheme::mint},
                 {{1367, 768}, 1, WFTheme::amber},
                 {{1000, 700}, 2, WFTheme::violet},
                 {{2560, 1440}, 1, WFTheme::mint}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 at %3").arg(c.size.width()).arg(c.size.height()).arg(c.dpr).toStdString());
        const WFBackdrop backdrop(WFTheme::canvas, c.tint);
        const QImage byHand = imageOf(c.size, c.dpr, [&](QPainter &p) { backdrop.paint(p, c.size); });
        const QImage painted = imageOf(c.size, c.dpr, [&](QPainter &p) { paintBackdrop(p, c.size, c.tint); });
        const Difference d = differenceOf(byHand, painted, 1);
        EXPECT_LE(d.worst, 2);
        EXPECT_LT(d.beyond, byHand.width() * byHand.height() / 1000);
        // The glow is there: brighter at the top middle than in a corner.
        EXPECT_GT(qGreen(byHand.pixel(byHand.width() / 2, 2)), qGreen(byHand.pixel(2, byHand.height() - 3)) + 5);
    }
}

// The rays are computed by hand: over transparent and over the backdrop they show the
// painted wedges to within a few levels of 255 (the thin tips at the centre, under the
// strip, aside), at every strength the wheel uses, in white, in a tier colour and in a
// colour of its own opacity.
TEST(ScreenKit, RaysComputedByHandLookLikeThePaintedWedges) {
    const QSize size(1280, 800);
    const struct {
        double strength;
        QColor colour;
        double angle;
        qreal dpr;
    } cases[] = {{0.03, Qt::white, 0.0, 1},
                 {0.12, Qt::white, 1.234, 1},
                 {0.36, QColor::fromRgbF(1.0f, 0.8f, 0.3f), 3.3, 1},
                 {0.1, QColor::fromRgbF(0.74f, 0.56f, 1.0f, 0.5f), 5.9, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("strength %1 at %2").arg(c.strength).arg(c.dpr).toStdString());
        const WFRays::Look look{QSizeF(size), c.colour, c.strength, c.angle};
        const QPointF centre(size.width() * c.dpr / 2, size.height() * c.dpr / 2);
        WFRays::Layer layer;
        const QImage alone = imageOf(size, c.dpr, [&](QPainter &p) { layer.paint(p, look); });
        const QImage wedges = imageOf(size, c.dpr, [&](QPainter &p) { paintWedges(p, look); });
        // Edges take their share of a pixel a little differently (within a few levels).
        Difference d = differenceOf(alone, wedges, 2, centre, 12 * c.dpr);
        EXPECT_LE(d.worst, 6);
        EXPECT_LT(d.beyond, alone.width() * alone.height() / 200);

        const WFBackdrop backdrop(WFTheme::canvas, WFTheme::mint);
        const QImage over = imageOf(size, c.dpr, [&](QPainter &p) { layer.paint(p, look, &backdrop); });
        const QImage painted = imageOf(size, c.dpr, [&](QPainter &p) {
            paintBackdrop(p, size, WFTheme::mint);
            paintWedges(p, look);
        });
        d = differenceOf(over, painted, 2, centre, 12 * c.dpr);
        EXPECT_LE(d.worst, 6);
        EXPECT_LT(d.beyond, over.width() * over.height() / 200);
        // Over the backdrop every pixel is opaque.
        EXPECT_EQ(qAlpha(over.pixel(3, 3)), 255);
    }
}

// The raster engine splits a large translucent fill over its pool of threads and waits
// for them, which on a busy machine costs a frame most of its time. The backdrop and the
// rays over a whole 2560 × 1440 screen are painted without waiting for another thread
// (but the rays' own row helpers, off here).
TEST(ScreenKit, BackdropAndRaysArePaintedWithoutWaitingForOtherThreads) {
    const RowHelpers alone(0);
    const QSize size(2560, 1440);
    QImage screen(size, QImage::Format_RGB32);
    QPainter p(&screen);
    long before = threadWaits();
    ASSERT_GE(before, 0);
    p.fillRect(QRect(QPoint(0, 0), size), QColor(255, 255, 255, 20));
    ASSERT_GT(threadWaits(), before) << "a whole-screen translucent fill waits for the engine's threads";

    const WFBackdrop backdrop(WFTheme::canvas, WFTheme::mint);
    WFRays::Layer layer;
    const WFRays::Look look{QSizeF(size), Qt::white, 0.12, 0.5};
    layer.paint(p, look, &backdrop);  // the first frame makes its band
    backdrop.paint(p, size);
    before = threadWaits();
    for (int i = 0; i < 3; ++i) {
        backdrop.paint(p, size);
        layer.paint(p, look, &backdrop);
        layer.paint(p, WFRays::Look{QSizeF(size), QColor(255, 204, 77), 0.36, 0.5 + i});
    }
    EXPECT_EQ(threadWaits() - before, 0);
}
