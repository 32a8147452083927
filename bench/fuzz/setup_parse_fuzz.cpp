// A libFuzzer target for the setup answer parser. Every input must give one
// of the parser's messages, or a catalog that holds only finite numbers,
// encodes and decodes back to the same bytes, and goes through the break
// draw at three times of day. Built with clang and sanitizers by `make fuzz`;
// the replay test builds the same file with the project's compiler and runs
// the seeds and saved crash inputs through it.
#include "brief/setup/setup_parse.h"
#include "engine/draw.h"
#include "engine/random_source.h"
#include "engine/records_json.h"

#include <QTimeZone>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

class HalfRandom final : public RandomSource {
public:
    double unit() override { return 0.5; }
};

void fail(const char *why) {
    std::fprintf(stderr, "setup fuzz: %s\n", why);
    std::abort();
}

bool finite(const Catalog &c) {
    auto ok = [](double x) { return std::isfinite(x); };
    if (!ok(c.latitude) || !ok(c.longitude) || !ok(c.dayStart) || !ok(c.dayEnd)) return false;
    for (const Activity &a : c.activities)
        if (!ok(a.from) || !ok(a.to) || !ok(a.weight)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto result = AISetup::parse(text, {Engine::LatLon{52.5, 13.4}, [] { return QStringLiteral("abcd"); }});
    if (const auto *error = std::get_if<AISetup::ImportError>(&result)) {
        const QString known[] = {AISetup::noJsonMessage(), AISetup::notParsingMessage(), AISetup::noActivitiesMessage(),
                                 AISetup::noReadableActivityMessage(), AISetup::roundTripMessage()};
        if (std::find(std::begin(known), std::end(known), error->msg) == std::end(known)) fail("unknown message");
        return 0;
    }
    const Catalog &catalog = std::get<AISetup::Imported>(result).catalog;
    if (catalog.activities.isEmpty()) fail("no activities");
    if (!finite(catalog)) fail("a number that is not finite");
    const auto bytes = encodeCatalog(catalog);
    if (!bytes) fail("the catalog does not encode");
    const auto back = decodeCatalog(*bytes);
    if (!back || encodeCatalog(*back) != bytes) fail("the catalog does not round-trip");
    static const Cal cal(QTimeZone("Europe/Berlin"));
    HalfRandom rng;
    for (int hour : {6, 13, 21}) {
        const QDateTime now(QDate(2026, 6, 15), QTime(hour, 0), QTimeZone("Europe/Berlin"));
        Engine::draw(catalog, {}, now.toUTC(), std::nullopt, false, {}, {}, rng, cal);
    }
    return 0;
}
