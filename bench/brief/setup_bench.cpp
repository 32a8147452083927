// Parsing a setup answer on the UI thread (the pick-up runs on the tick): a
// 50-activity answer in a chat reply, and a 1 MiB answer full of comments,
// trailing commas and typographic quotes that needs the repair. Aims: under
// 5 ms and under 100 ms a call.
#include "brief/setup/setup_parse.h"

#include <benchmark/benchmark.h>

namespace {

const AISetup::ParseServices kServices{Engine::LatLon{40.0, 15.0}, [] { return QStringLiteral("abcd"); }};

QString activity(int i, bool noisy) {
    QString a = QStringLiteral(
                    R"({"id": "%1-%2", "emoji": "🚶", "name": "Activity %2", "category": "cat-%3", )"
                    R"("how": "Do the thing number %2, see https://example.org/%2.", "from": %4, "to": 21, )"
                    R"("weight": 3, "groups": ["g%3"], "weeklyMax": 3})")
                    .arg(i % 7 == 0 ? "clean" : "act")
                    .arg(i)
                    .arg(i % 9)
                    .arg(7 + i % 5);
    if (noisy) a.replace(QStringLiteral("\"name\""), QStringLiteral("“name”")) += QStringLiteral(",  // note\n");
    return a;
}

QString answer(int count, bool noisy) {
    QString text = QStringLiteral("Here is your setup:\n```json\n{\"wrenfield\": 1, \"name\": \"Sam\", "
                                  "\"settings\": {\"workMinutes\": 5}, \"brief\": \"Short and kind.\",\n"
                                  "\"categories\": {\"cat-1\": {\"target\": 2, \"cap\": 4}},\n\"activities\": [\n");
    QStringList acts;
    for (int i = 0; i < count; ++i) acts << activity(i, noisy);
    text += acts.join(noisy ? QString() : QStringLiteral(",\n"));
    text += QStringLiteral("]}\n```\nTell me what to change.");
    return text;
}

void BM_ParseFiftyActivities(benchmark::State &state) {
    const QString text = answer(50, false);
    for (auto _ : state) benchmark::DoNotOptimize(AISetup::parse(text, kServices));
    state.SetLabel("aim: under 5 ms a call");
}
BENCHMARK(BM_ParseFiftyActivities)->Unit(benchmark::kMillisecond);

void BM_ParseOneMebibyteNoisy(benchmark::State &state) {
    int count = 50;
    QString text = answer(count, true);
    while (text.toUtf8().size() < AISetup::maxAnswerBytes - 4096) text = answer(count *= 2, true);
    while (text.toUtf8().size() > AISetup::maxAnswerBytes) text = answer(count = count * 9 / 10, true);
    for (auto _ : state) benchmark::DoNotOptimize(AISetup::parse(text, kServices));
    state.SetLabel(QStringLiteral("aim: under 100 ms a call (%1 activities)").arg(count).toStdString());
}
BENCHMARK(BM_ParseOneMebibyteNoisy)->Unit(benchmark::kMillisecond);

}  // namespace
