// Time-zone definitions carried by calendar files: whatever their rules, reading
// the file converts its times at once; a definition libical would spend minutes
// (or for ever) expanding is read as UTC and said once.
#include "platform/calstore/ics_codec.h"
#include "platform/stores/vdir_store.h"
#include "vdir_fixture.h"

#include <gtest/gtest.h>

namespace {

// Builds iCalendar text from the inside out and checks what reading it gives. One helper writes a
// zone's part, the next wraps parts in a definition, and the last adds an event that refers to
// that definition by name. The first two tests parse this text directly and look at the event's
// start, the replaced zones and the work counted; the third writes it to disk and reads it through
// the store with stderr captured. The start shows which path was taken: 09:00 local under a +0500
// definition is 04:00Z when the definition is used and 09:00Z when it is replaced.
QDateTime utc(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); }

// A STANDARD part at `offset` from `start`, with more lines (a rule) after it.
QByteArray part(const QByteArray &start, const QByteArray &offset, const QByteArray &more = {},
                const QByteArray &kind = "STANDARD") {
    // The same offset serves as FROM and TO, so an onset shifts nothing and the part stands for
    // one fixed offset. END follows `more` directly, so `more` must be empty or end in a newline.
    return "BEGIN:" + kind + "\nDTSTART:" + start + "\nTZOFFSETFROM:" + offset + "\nTZOFFSETTO:" + offset + "\n" +
           more + "END:" + kind + "\n";
}

QByteArray zone(const QByteArray &tzid, const QByteArray &parts) {
    return "BEGIN:VTIMEZONE\nTZID:" + tzid + "\n" + parts + "END:VTIMEZONE\n";
}

// `n` RDATE lines, a day apart from 1980 on.
QByteArray rdates(int n) {
    // These come on top of the part's own DTSTART, which is an onset too: kMaxOnsets - 1 lines
    // make a zone of exactly kMaxOnsets. The dates are distinct and later than the 1970 DTSTART
    // used with them, so none coincide.
    QByteArray out;
    const QDate first(1980, 1, 1);
    for (int i = 0; i < n; ++i) out += "RDATE:" + first.addDays(i).toString("yyyyMMdd").toLatin1() + "T000000\n";
    return out;
}

// `tzid` must match the TZID of one of `zones` for the event to refer to that definition.
QByteArray file(const QByteArray &zones, const QByteArray &tzid, const QByteArray &local) {
    QByteArray text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//test//EN\n" + zones +
                      "BEGIN:VEVENT\nUID:z\nSUMMARY:Z\nDTSTART;TZID=" + tzid + ":" + local +
                      "\nDURATION:PT30M\nEND:VEVENT\nEND:VCALENDAR\n";
    // iCalendar lines end in CRLF. The parts are joined with bare newlines and converted once
    // here; text that already held CRLF would get a second CR.
    return text.replace("\n", "\r\n");
}

// Central European rules as one writer sends them: both parts from 1601 on.
const QByteArray kCustomEurope =
    part("16010101T030000", "+0100", "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\n") +
    part("16010101T020000", "+0200", "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\n", "DAYLIGHT");

TEST(HostileZones, DefinitionsLibicalCantExpandSoonAreReadAsUtc) {
    struct Case {
        const char *what;
        QByteArray tzid;
        QByteArray parts;
        QByteArray local;  // the event's start in the zone
        // The expected start in UTC, worked out by hand. Customized Time Zone gives 08:00Z on 2
        // March, before the last Sunday of March (+0100), and 07:00Z in July (+0200). For
        // Europe/Berlin, 08:00Z rather than 04:00Z shows that the system's rules won over the
        // +0500 in the file.
        const char *start;
        bool replaced;
    };
    // A low frequency alone doesn't save a definition: the yearly rule with BYHOUR is replaced,
    // and so is the monthly one, whose seven days a month make 84 onsets a year from 1970 on. Nor
    // does an early start condemn one: the rule that ended in 1900 is kept, and its +0300 part
    // gives 06:00Z.
    const Case cases[] = {
        {"hourly from 1601", "Hostile", part("16010101T000000", "+0500", "RRULE:FREQ=HOURLY\n"), "20260302T090000",
         "2026-03-02T09:00:00Z", true},
        {"by the minute", "Hostile", part("20260101T000000", "+0500", "RRULE:FREQ=MINUTELY\n"), "20260302T090000",
         "2026-03-02T09:00:00Z", true},
        {"yearly, but by hours", "Hostile", part("19700101T000000", "+0500", "RRULE:FREQ=YEARLY;BYHOUR=1,2,3\n"),
         "20260302T090000", "2026-03-02T09:00:00Z", true},
        {"never matches, from 1601", "Hostile",
         part("16010101T000000", "+0500", "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\n"), "20260302T090000",
         "2026-03-02T09:00:00Z", true},
        {"too many onsets", "Hostile",
         part("19700101T000000", "+0500", "RRULE:FREQ=MONTHLY;BYMONTHDAY=1,2,3,4,5,6,7\n"), "20260302T090000",
         "2026-03-02T09:00:00Z", true},
        {"a counted rule from 1601", "Hostile", part("16010101T000000", "+0500", "RRULE:FREQ=YEARLY;COUNT=500\n"),
         "20260302T090000", "2026-03-02T09:00:00Z", true},
        {"onsets at the limit", "Dense", part("19700101T000000", "+0500", rdates(IcsZones::kMaxOnsets - 1)),
         "20260302T090000", "2026-03-02T04:00:00Z", false},
        {"one onset past the limit", "Dense", part("19700101T000000", "+0500", rdates(IcsZones::kMaxOnsets)),
         "20260302T090000", "2026-03-02T09:00:00Z", true},
        {"a real zone from 1601, winter", "Customized Time Zone", kCustomEurope, "20260302T090000",
         "2026-03-02T08:00:00Z", false},
        {"a real zone from 1601, summer", "Customized Time Zone", kCustomEurope, "20260701T090000",
         "2026-07-01T07:00:00Z", false},
        {"a rule that ended long ago", "Old",
         part("16010101T000000", "+0100", "RRULE:FREQ=YEARLY;UNTIL=19000101T000000Z\n") +
             part("19700101T000000", "+0300"),
         "20260302T090000", "2026-03-02T06:00:00Z", false},
        // A name the system knows is read by the system's rules: its definition is never expanded.
        {"a known name", "Europe/Berlin", part("16010101T000000", "+0500", "RRULE:FREQ=SECONDLY\n"),
         "20260302T090000", "2026-03-02T08:00:00Z", false},
        {"a name the system knows as a link", "US/Eastern", part("16010101T000000", "+0500", "RRULE:FREQ=SECONDLY\n"),
         "20260302T090000", "2026-03-02T14:00:00Z", false},
    };
    for (const Case &c : cases) {
        const IcsItem item = Ics::parse(file(zone(c.tzid, c.parts), c.tzid, c.local), {});
        ASSERT_EQ(item.kind, CalItemKind::Event) << c.what;
        EXPECT_EQ(item.event.start, utc(c.start)) << c.what;
        // An assertion that stops the test, because the first entry is read just below.
        ASSERT_EQ(item.replacedZones.size(), c.replaced ? 1 : 0) << c.what;
        if (c.replaced) {
            EXPECT_EQ(item.replacedZones[0].tzid, c.tzid) << c.what;
        }
    }
}

TEST(HostileZones, AFileMayHaveOnlySoManyOnsetsInAllItsZones) {
    // Each zone at the limit: the first ones fill the file's budget, the last is one too many.
    static_assert(IcsZones::kMaxFileOnsets % IcsZones::kMaxOnsets == 0);
    // The assertion above makes this division exact, so `fit` full zones use up the budget with
    // nothing left over.
    const int fit = IcsZones::kMaxFileOnsets / IcsZones::kMaxOnsets;
    QByteArray zones;
    for (int i = 1; i <= fit + 1; ++i)
        zones += zone("Z" + QByteArray::number(i), part("19700101T000000", "+0500", rdates(IcsZones::kMaxOnsets - 1)));
    const QByteArray last = "Z" + QByteArray::number(fit + 1), kept = "Z" + QByteArray::number(fit);
    const IcsItem replaced = Ics::parse(file(zones, last, "20260302T090000"), {});
    ASSERT_EQ(replaced.replacedZones.size(), 1);
    EXPECT_EQ(replaced.replacedZones[0].tzid, last);
    EXPECT_EQ(replaced.event.start, utc("2026-03-02T09:00:00Z"));
    // The replaced zone adds nothing to the count: the work stays at the budget the earlier zones
    // filled.
    EXPECT_EQ(replaced.work, IcsZones::kMaxFileOnsets);
    // The same definitions again, with only the event's zone changed: the last one that fits is
    // still read by its own +0500.
    const IcsItem read = Ics::parse(file(zones, kept, "20260302T090000"), {});
    EXPECT_EQ(read.event.start, utc("2026-03-02T04:00:00Z"));
}

// Two files share one hostile definition and a third has another, so the store must tell a
// repeated zone from a new one.
TEST(HostileZones, TheStoreSaysEachReplacedZoneOnce) {
    testApp();
    VdirFixture fx;
    const QString inbox = fx.collection("inbox", "Invitations");
    const QByteArray hourly = zone("Hostile", part("16010101T000000", "+0500", "RRULE:FREQ=HOURLY\n"));
    const QByteArray body = file(hourly, "Hostile", "20260302T090000");
    // The fixture wraps bodies in a calendar: write the whole file directly.
    for (const char *name : {"a.ics", "b.ics"}) VdirFixture::write(inbox + "/" + name, body);
    VdirFixture::write(inbox + "/c.ics",
                       file(zone("Other", part("20260101T000000", "+0500", "RRULE:FREQ=SECONDLY\n")), "Other",
                            "20260302T100000"));
    // Capture starts before the store exists, so messages from its construction or from the read
    // are both caught. It ends before the first assertion, which could otherwise leave the test
    // with stderr still captured.
    testing::internal::CaptureStderr();
    VdirCalStore store(VdirConfig{{VdirRoot{fx.root(), false}}, {}, {}, fixturePresent});
    const auto events = store.events(utc("2026-03-02T00:00:00Z"), utc("2026-03-03T00:00:00Z"), {inbox});
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[0].start, utc("2026-03-02T09:00:00Z"));
    // The whole output is compared, so order matters and any other line on stderr fails the test.
    // Hostile is reported for a.ics, and b.ics goes unmentioned although its event is among the
    // three returned.
    EXPECT_EQ(err, "wrenfield: calendar time zone \"Hostile\" in " + inbox.toStdString() +
                       "/a.ics repeats more often than monthly; its times are read as UTC\n"
                       "wrenfield: calendar time zone \"Other\" in " +
                       inbox.toStdString() + "/c.ics repeats more often than monthly; its times are read as UTC\n");
}

}  // namespace
