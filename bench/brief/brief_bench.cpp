// The brief writer's work: one write of the context over a full history (45
// days of 14 breaks, 90 saved briefs of 400 words, 30 events a day), which the
// tick runs every 600 s and before every job: its members gathered on the UI
// thread, the rest made and written (off it in the program); and judging a
// 1 MiB "brief.out" (reading it and extracting the brief). Aims: under 10 ms
// and under 20 ms a call.
#include "../../tests/brief/brief_day.h"
#include "brief/context_writer.h"
#include "brief/extract.h"
#include "brief/text_files.h"

#include <benchmark/benchmark.h>

namespace {

void fill(BriefDay &day) {
    Catalog c = day.brain->catalog();
    QList<Done> history;
    const QDateTime now = day.clock.now();
    for (int d = 0; d < 45; ++d)
        for (int i = 0; i < 14; ++i) {
            const Activity &a = c.activities[(d * 14 + i) % c.activities.size()];
            Done r{a.id, a.category, now.addSecs(-qint64(d) * 86400 - i * 1800), true, "a note", {}, 25.0, {}};
            if (Engine::isRoom(a)) r.mess = 1 + i % 3;
            history << r;
        }
    day.brain->setHistory(history);
    QList<DayEvent> events;
    for (int i = 0; i < 30; ++i) events << DayEvent{"Event " + QString::number(i), "Work", "work/mine", "09:00–09:30"};
    day.ding.dayEvents[0] = events;
    day.ding.dayEvents[1] = events;
    for (int b = 0; b < 90; ++b) {
        const QDate date = day.brain->cal().date(now).addDays(-(b / 2));
        QByteArray text = "# A day\n## Word of the day\n**Word " + QByteArray::number(b) + "**\n## Notes\n";
        for (int w = 0; w < 400; ++w) text += (w % 40 == 0) ? "**bold pick** " : "word ";
        const QString name = (b % 2 ? "briefing-evening-" : "briefing-") + date.toString("yyyy-MM-dd") + ".md";
        day.put(name, text);
    }
}

void BM_WriteContext(benchmark::State &state) {
    BriefDay day;
    fill(day);
    ContextWriter writer(*day.brain, [] { return QStringLiteral("Sam"); });
    for (auto _ : state) {
        ContextWriter::Parts parts = writer.gather(day.clock.now());
        parts.today = day.ding.dayEvents[0];
        parts.tomorrow = day.ding.dayEvents[1];
        BriefText::writeRegular(writer.path(), ContextWriter::text(ContextWriter::make(std::move(parts))));
    }
    state.SetLabel("aim: under 10 ms a call");
}
BENCHMARK(BM_WriteContext)->Unit(benchmark::kMillisecond);

void BM_JudgeOneMebibyteOutput(benchmark::State &state) {
    BriefDay day;
    QByteArray out = "Sure, here it is:\n```markdown\n# A day\n";
    while (out.size() < (1 << 20) - 100) out += "- some line of the brief with **bold** words in it\n";
    out += "```\n";
    day.put("brief.out", out.left(1 << 20));
    for (auto _ : state) {
        auto text = BriefText::readUtf8(day.path("brief.out"), qint64(1) << 20);
        benchmark::DoNotOptimize(Brief::extract(std::move(*text)));
    }
    state.SetLabel("aim: under 20 ms a call");
}
BENCHMARK(BM_JudgeOneMebibyteOutput)->Unit(benchmark::kMillisecond);

}  // namespace
