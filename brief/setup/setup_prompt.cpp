/*
 * Builds the text that the user hands to an AI to set the program up, by filling three tokens of a
 * fixed template. The template is also one side of a contract with the rest of the setup code: the
 * JSON keys it shows are the ones the parser and apply look up, and setup.json and
 * setup-status.json are the names the pick-up code reads and writes. A name changed on one side
 * has to change on the other. Shell quoting is a function of its own, used here for the path in a
 * command the AI is told to run.
 */
#include "brief/setup/setup_prompt.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// "@DIR@" stands for the app folder's path, "@RUN_NOW@" for the path of the
// trigger file quoted for the shell, and "@PLACE@" for the sample place line.
const char *const kPrompt =
    R"wf(You're finishing the install of Wrenfield, a desktop app I just opened for the first time. Get to know me, then set it up for me: my list of breaks, my morning checklist, and a brief that writes itself every morning.

WHAT WRENFIELD IS
A reversed pomodoro. I work in short bursts (usually 5 minutes: long enough to steer my AI tools or finish one small thing), then take a long break (usually 25 minutes) doing something real in my life. A slot-machine spinner picks each break from my list of activities, under rules: time windows, daily aims per category, weekly limits. Cleaning is split into rooms; after I clean one I rate how messy it was, and rough rooms come back sooner. Every workday opens on a full-screen morning checklist I have to get through before work, next to a morning brief that you will write for me each day.

FIRST, WORK OUT WHICH KIND OF AI YOU ARE
A. You can run shell commands and write files on this computer (Claude Code, Codex, Cursor, Gemini CLI, opencode, a desktop app with computer access). You do the whole install yourself: steps 1 to 4.
B. You're a chat with no access to my computer. Do steps 1 and 2, then read "IF YOU'RE A CHAT" at the end.
Wrenfield's folder on this computer is:
  @DIR@
If you're kind A, check that the folder exists before you start. If it doesn't, you're not on my computer: you're kind B.

STEP 1 · GET TO KNOW ME
You're the one doing the thinking here; Wrenfield is only a timer with a nice face. Work out what my days should hold. Start from what you already know about me, ask about the rest in conversation (two or three questions at a time, never a form), and ask before you go looking through my files. By the end you should know:
- who I am, and where I live and work from. The app only needs my town; you can work out my sunrise, my weather and my seasons from it.
- the shape of my workday: when it starts and ends, whether weekends are off, how long a work burst and a break should be (default 5 and 25).
- what my mornings need: the few things that have to be true before I start work.
- what I want more of and what I keep putting off: health, people, learning, making things, faith, money, a project, plain fun. If I'd rather play video games than learn a language, that's my call. Build the list I would actually do.
- who I live with, and what good time with them looks like.
- my home: the rooms and spaces that need regular cleaning, how messy it honestly gets, and how much cleaning I'm up for.
- what I'd like to read each morning, and in what voice.
- whether Wrenfield should open by itself when I log in. Recommend yes: it runs the morning screen and the daily brief.

If I share my home with someone who already uses Wrenfield, ask me for their room list (in their Wrenfield tray menu: Settings… › Household › Copy my rooms) and reuse those exact ids for the same rooms.

STEP 2 · DO YOUR HOMEWORK, THEN BUILD MY LIST
Before you build anything, spend a few minutes on what is actually known to make a day better (search the web if you can): morning daylight, walking after meals, time outdoors across a week, short bouts of movement and real exercise, time with people, caffeine and sleep, rest that isn't a screen, learning and making things in small sessions. Then fit it to me. Don't lecture me about it. Let it show in what you choose and in how you write each one.

What makes a list work (learned the hard way):
- 30 to 50 activities across 7 to 10 categories that fit MY life. Each is a concrete thing I could start this minute and finish in one break, away from a screen: "Walk to the park and back", not "Exercise". Its "how" line says exactly what to do.
- Every hour of my day needs something that fits: first thing, after lunch, late afternoon, and after dark in winter. Outdoor things need daylight, so leave plenty for when it's dark or raining.
- Anchor the backbone (light soon after sunrise, real meals at mealtimes, a wind-down) and leave the rest to the spinner.
- One activity per room, so the cleaning gets spread out. The app asks me how messy each room was and brings rough ones back sooner; you set how often each may come up.
- Hard exercise at most once a day, never two sitting activities in a row, nothing that winds me up late.
- Category aims should add up to about the number of breaks in my day (10 to 14).
- My morning list: 5 to 8 things I can honestly tick, a few minutes each, in the order they happen. Things I do, not things I hope.
- My brief: settle its sections, their order and its voice with me, and say what changes daily (a word, a phrase, a quote).
Show me a short summary (each category with a few examples and why the less obvious ones are there, my morning list, the sections of my brief, and what a typical day will look like) and ask what's missing or wrong before you write anything.

THE JSON
One JSON object in this shape (the comments are explanations, don't include them):
{
  "wrenfield": 1,
  "name": "Sam",
@PLACE@
  "settings": {
    "workMinutes": 5, "breakMinutes": 25,           // work burst and break length
    "workdayEnds": 17,                              // hour, 24h clock; the screen locks for the evening after this
    "weekendsOff": true,                            // weekends are reset days with no work
    "dailyBlocks": 14,                              // most work+break blocks in a day
    "eveningLock": true,
    "openAtLogin": true                             // what I answered to question 8
  },
  "brief": "Instructions for writing my morning brief, in your words, from what I told you: the sections and their order, the tone, what to leave out, what I'm working toward. Name anything that changes daily (a word of the day, a phrase, a quote). 100 to 250 words.",
  "checklist": ["💧 Big glass of water", "🛏️ Bed made", "…"],
  "categories": {                                   // per category: target = aim per day, cap = most per day
    "outdoors": {"target": 2, "cap": 4},
    "home": {"target": 2, "cap": 4}
  },
  "groups": {                                       // optional shared limits across activities in a group
    "clean": {"cap": 2, "gap": 120}                 // at most 2 rooms a day, 120+ minutes apart
  },
  "activities": [
    {
      "id": "clean-kitchen",                        // lowercase-with-dashes, unique; rooms MUST start with "clean-"
      "emoji": "🍽️",
      "name": "Kitchen reset",                      // short, shown huge on screen
      "category": "home",                           // must be a key in "categories"
      "how": "Dishes, counters, sink, floor. Leave it ready for the next meal.",   // one or two sentences of exactly what to do
      "groups": ["clean"],                          // every room is in the "clean" group; that's what makes it a room
      "weeklyMax": 2,                               // optional: at most this many times a week
      "weight": 3                                   // optional, 1-5: how often it should come up (default 3)
    }
  ]
}
Optional fields for any activity (leave them out unless they matter):
  "from": 9, "to": 17                 earliest and latest hour it may START (24h, decimals ok: 12.5 = 12:30). Default 8 to 22.
  "maxPerDay": 2, "minGap": 120       repeats per day (default 1) and minutes between repeats
  "days": [2,3,4,5,6]                 only these weekdays (1 = Sunday … 7 = Saturday)
  "daylight": true                    only while it's light out (outdoor things)
  "anchor": "12:00-13:00"             force it whenever a break lands in that window (meals). "sun" = within 2.5 h of sunrise
  "soft": "12:30-14:00"               much more likely in that window
  "next": "some-other-id"             always comes right after this one (cook dinner → eat dinner)
  "seated": true                      a sitting activity; never two in a row
  "notFirst": true                    never the first break of the day
  "months": [5,6,7,8,9]               only in these months
Group names the app treats specially, so use them: "clean" = a room; "vig" = vigorous, never offered after 6 pm; "caff" = caffeine, never after 2 pm; "screen" = on a screen (never the first break, never after 8 pm, never on a reroll). Any group can have a daily "cap" in "groups".
Good rules of thumb: rooms get "groups": ["clean"] and a weeklyMax of 1 to 3; hard exercise gets "vig" and a group with "cap": 1; meals get anchors; anything outside gets "daylight": true; category targets should add up to about 10 to 14 a day.

STEP 3 · SAVE IT (kind A)
Save the JSON as @DIR@/setup.json. Write it under another name first (setup.json.tmp) and rename it, so Wrenfield never reads half a file. Wrenfield has to be open. It imports the file within a few seconds and answers in @DIR@/setup-status.json: {"ok": true, "summary": "…"} or {"ok": false, "error": "…"}. Read that file. If ok is false, fix the JSON and save it again. Don't edit activities.json or anything else in the folder yourself; the app owns those files.

STEP 4 · THE DAILY BRIEF JOB (kind A)
Wrenfield is the scheduler, so do NOT create a systemd timer, a cron entry, a reminder or a cloud routine (a cloud job can't reach this folder anyway). Every morning, as soon as my computer is awake after 5 am, Wrenfield:
- refreshes context.json: today's date, sunrise and sunset, my calendar for today and tomorrow, yesterday's break log with my notes, how my rooms are doing, and "alreadyUsed" (the words, phrases and quotes my recent briefs already featured, so nothing repeats);
- rewrites brief-prompt.md: the complete instructions for today's brief, with brief-style.md (the "brief" text from my JSON) and today's data already inside it;
- runs brief.sh from the folder, saves the brief it prints, tries again later if there isn't one, and shows me when it fails.
Your part is that one small file. Its whole job: run you, non-interactively, on brief-prompt.md, and print the brief on standard output.
1. Find the full path of your own command-line tool (for example: command -v claude).
2. Write @DIR@/brief.sh. Give the writer the web (searching, and reading the pages it finds) and NOTHING else: no reading or writing files, no shell, no other connectors. That is on purpose. The brief is written from calendar titles and web pages that other people wrote, and a writer that can't touch my computer can't be talked into harming it. It doesn't need more: everything is inside brief-prompt.md, Wrenfield saves what it prints, and the web is how it works out the weather and anything else I asked for. For Claude Code it is exactly these two lines:
     #!/bin/sh
     exec /full/path/to/claude -p --restricted --tools "WebSearch,WebFetch" --allowedTools "WebSearch" "WebFetch" --strict-mcp-config < brief-prompt.md
   For Codex, use "codex exec --skip-git-repo-check" with a read-only sandbox and web access turned on. For anything else, read your own --help for the non-interactive mode and for how to switch every tool off except the web. Pass the prompt on standard input, never as an argument: Linux caps one argument at 128 KiB. brief.sh runs under /bin/sh (dash), so write POSIX sh only. Use full paths, because the job doesn't get my shell's PATH. Then: chmod +x brief.sh
3. Prove it through Wrenfield, not from your terminal. The app's environment is the one that has to work:
     touch @RUN_NOW@
   Wrenfield starts the job within 5 seconds. Read brief-status.json every 15 seconds or so until "state" is "ok" or "failed" (a run usually takes one to three minutes). If it failed, read "detail" there, brief.out (what your script printed) and brief.log (its errors), fix brief.sh, and touch brief.run-now again. Don't stop at "it should work".
4. Read the brief (its path is in brief-status.json), show it to me, and ask what I'd change. How it's written lives in brief-style.md, plain text, re-read on every run: edit that and run the job again.

WHEN YOU'RE DONE
Tell me in a few lines what you set up and how I change it later (the Wrenfield tray menu's Settings… for the list and the morning checklist; brief-style.md or Settings… › Your AI for the brief). Then tell me to go back to Wrenfield and press "Open Wrenfield".

IF YOU'RE A CHAT (kind B)
Reply with the JSON as exactly one ```json code block. Tell me to copy your whole answer, then press "Paste chat AI answer" in Wrenfield's welcome window. After that my brief works by copy and paste: each morning Wrenfield has a "Copy Prompt" button; I paste the request to you and paste your answer back. Say that plainly so I know what to expect, and if you can schedule a daily reminder for me, offer to.)wf";

// The sample place line, its comment at the 53rd character like the others.
QString placeLine() {
    // The two leading blanks belong to the sample's indentation, since the token stands at the
    // very start of its line in the template. The line carries no line feed either: the template
    // already has one after the token, and a second would leave an empty line in the sample.
    QString line = QStringLiteral("  \"place\": \"Portland, Oregon\",");
    // The text above is 30 characters long, so 22 blanks are added and the comment starts at the
    // 53rd. A longer sample place moves nothing until the text reaches 52 characters; past that
    // leftJustified leaves it uncut, and the comment would follow it directly, without a blank and
    // out of line with the others.
    return line.leftJustified(52, QLatin1Char(' ')) +
           QStringLiteral("// city and state or country; the app looks it up");
}

}  // namespace

// Makes one shell word of a text by putting it in single quotes, inside which a POSIX shell
// expands nothing: blanks, "$", backquotes and backslashes all stand for themselves. An empty text
// gives '' and so remains a word. Call it once on the complete path, as setupPrompt does, because
// quoting a text that is already quoted would make the quotes part of the name.
QString AISetup::shellQuoted(const QString &text) {
    QString quoted = text;
    // A single quote can't be escaped inside single quotes. The four characters put in its place
    // close the quoting, add an escaped quote and open the quoting again, so /tmp/it's ends up as
    // '/tmp/it'\''s'. This has to happen before the outer quotes are added, or they would be
    // replaced as well.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Expects the app folder's absolute path, as the AI may run its commands from another folder. The
// path isn't checked: an empty one would give file names directly under the root. Nothing is read
// or written here, and the same folder gives the same text on each call.
QString AISetup::setupPrompt(const QString &dir) {
    // Trailing slashes go because the template and the code below add their own: "/home/sam/wf//"
    // becomes "/home/sam/wf", and the setup file then reads "/home/sam/wf/setup.json". A lone "/"
    // is kept by the size test, which also ends the loop for a path made of nothing but slashes.
    QString path = dir;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    // The keys have to agree with the names in the pattern below. A token added to the pattern but
    // not here would be replaced by an empty text without a warning, and one added here but not to
    // the pattern would stay in the prompt as written. The folder goes in unquoted, since the
    // template uses it in sentences and in front of file names, while the trigger file is quoted
    // as a whole because it stands in a command line.
    const QHash<QString, QString> values{
        {QStringLiteral("DIR"), path},
        {QStringLiteral("RUN_NOW"), shellQuoted(path + QStringLiteral("/brief.run-now"))},
        {QStringLiteral("PLACE"), placeLine()}};
    // One pass, so that a path holding "@DIR@" or the like stays as it is.
    static const QRegularExpression token(QStringLiteral("@(DIR|RUN_NOW|PLACE)@"));
    // Decoded first, because the offsets the matches report count UTF-16 units, not bytes, and the
    // template holds emoji and other characters that take several bytes. The line breaks and
    // indentation of the raw literal are part of the prompt. The literal ends at its first closing
    // parenthesis followed by wf and a double quote, so that sequence can't appear in the text.
    const QString text = QString::fromUtf8(kPrompt);
    QString out;
    // Where the template text that hasn't been copied yet begins.
    qsizetype from = 0;
    // The matches come in order and don't overlap. The pattern is case-sensitive and wants both
    // "@" signs, so something like "@dir@" or a lone "@" in the template passes through as plain
    // text.
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Copies what lies between the last token and this one. In "Save as @DIR@/setup.json" the
        // match starts at 8, so "Save as " is copied, the folder follows, and the copying goes on
        // from 13 with "/setup.json". Two tokens side by side would give an empty piece here.
        out += QStringView(text).mid(from, m.capturedStart() - from);
        // The first capture is the name without its "@" signs, which is the form the table uses.
        out += values.value(m.captured(1));
        from = m.capturedEnd();
    }
    // Adds the text after the last token, which is most of the closing part of the prompt. In a
    // template without tokens the start would still be 0, and the whole text would be copied here.
    out += QStringView(text).mid(from);
    return out;
}
