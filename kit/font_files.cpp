#include "kit/font_files.h"

#include <QCoreApplication>
#include <fontconfig/fontconfig.h>

namespace WFFont {
namespace {
// Read by fontconfig as if it were one more file of the system's configuration.
const char kRules[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <selectfont>
    <rejectfont>
      <glob>*.woff</glob>
      <glob>*.woff2</glob>
      <pattern><patelt name="fontformat"><string>Type 1</string></patelt></pattern>
    </rejectfont>
  </selectfont>
</fontconfig>
)";
}  // namespace

bool useMappedFontFiles() {
    static bool done = false;
    if (done || QCoreApplication::instance()) return false;
    done = true;
    FcConfig *config = FcInitLoadConfig();
    if (!config) return false;
    const bool ok = FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(kRules), FcTrue) &&
                    FcConfigBuildFonts(config) && FcConfigSetCurrent(config);
    FcConfigDestroy(config);  // the current configuration keeps its own reference
    return ok;
}
}  // namespace WFFont
