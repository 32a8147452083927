// Which font files the faces come from: set up before the application object, as main does.
#include "kit/font_files.h"
#include "kit/fonts.h"
#include "brief_reader/brief_fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {
// The files fontconfig offers for `family`, each with its format.
QStringList filesOf(const QString &family) {
    QStringList out;
    FcPattern *pattern = FcPatternCreate();
    // The UTF-8 bytes live only until this statement ends, which is enough because fontconfig
    // copies the string into the pattern.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.toUtf8().constData()));
    FcObjectSet *wanted = FcObjectSetBuild(FC_FILE, FC_FONTFORMAT, nullptr);
    // Null means the current configuration. Listing matches the family without substituting
    // another, so an unknown family gives an empty list, not a fallback font.
    FcFontSet *set = FcFontList(nullptr, pattern, wanted);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8 *file = nullptr, *format = nullptr;
        FcPatternGetString(set->fonts[i], FC_FILE, 0, &file);
        FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format);
        // Both strings belong to the set, so they are copied here before it is destroyed. An entry
        // reads like "/dir/a.ttf (TrueType)".
        out << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(reinterpret_cast<const char *>(file)),
                                             QString::fromUtf8(reinterpret_cast<const char *>(format)));
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return out;
}
}  // namespace

// The order matters: the switch comes first, fontconfig is then asked directly, and only
// afterwards does Qt start and look up the same families.
TEST(FontFiles, FacesComeFromMappedFilesAndEveryFamilyStays) {
    ASSERT_TRUE(WFFont::useMappedFontFiles());
    EXPECT_FALSE(WFFont::useMappedFontFiles()) << "once is enough";
    for (const QString &family : {WFFont::systemFamily, WFFont::roundedFamily, WFFont::emojiFamily,
                                  WFFont::symbolFamily, BriefFont::serifFamily, BriefFont::monoFamily}) {
        const QStringList files = filesOf(family);
        // Without this, a family that lost all its files would pass the loop below unchecked.
        EXPECT_FALSE(files.isEmpty()) << family.toStdString();
        for (const QString &f : files) {
            // Matching anywhere in the entry catches ".woff2" too.
            EXPECT_FALSE(f.contains(QLatin1String(".woff"))) << f.toStdString();
            EXPECT_FALSE(f.contains(QLatin1String("(Type 1)"))) << f.toStdString();
        }
    }
    // Qt keeps references to these, so they must outlive the application object.
    int argc = 1;
    char name[] = "font_files_test";
    char *argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    EXPECT_TRUE(WFFont::missingFamilies().isEmpty()) << WFFont::missingFamilies().join(", ").toStdString();
    EXPECT_TRUE(QFontDatabase::families().contains(BriefFont::serifFamily));
    EXPECT_FALSE(WFFont::useMappedFontFiles()) << "too late once the application exists";
}
