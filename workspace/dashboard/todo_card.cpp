#include "workspace/dashboard/todo_card.h"

#include "ports/app_actions.h"
#include "model/brain.h"
#include "model/day_editor.h"
#include "kit/fonts.h"
#include "kit/painted_buttons.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"
#include "workspace/dashboard/todo_list.h"
#include "workspace/dashboard/todo_row.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {
QFont headFont() { return WFFont::tracked(WFFont::rounded(10.5, WFFont::Heavy), 1.2); }
QFont countFont() { return WFFont::rounded(10.5, WFFont::Bold); }
QFont clearFont() { return WFFont::rounded(11, WFFont::Semibold); }

// Fills first, then strokes a 1 px border on a path inset by half a pixel, so the line stays
// inside r. The default border is an invalid colour, which still reports full alpha, hence the
// isValid() test.
void fillRounded(QPainter &p, const QRectF &r, qreal radius, const QColor &fill, const QColor &border = {}) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    if (fill.alpha()) p.fillPath(path, fill);
    if (border.isValid() && border.alpha()) {
        p.setPen(QPen(border, 1));
        p.setBrush(Qt::NoBrush);
        QPainterPath inner;
        inner.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        p.drawPath(inner);
    }
}

// The header: symbol, title, open count and "Clear done"; laid out when the to-dos change.
class TodoHeader : public QWidget {
    Q_OBJECT

public:
    // buttons is declared before b_ and app_ and so is constructed first. Its callback reaches
    // app_ through this and reads it only on a press, when the header is complete.
    TodoHeader(const Brain &b, AppActions &app, QWidget *parent)
        : QWidget(parent),
          buttons(this, [this](const PaintedButton &) { app_.dayEditor().clearCompletedTodos(); }),
          b_(b),
          app_(app) {
        // The height has to be fixed before follow(), which places everything by height(). The
        // extra 4 px leave 2 above and 2 below the count's text.
        setFixedHeight(int(std::ceil(QFontMetricsF(countFont()).height() + 4)));
        follow();
    }
    PaintedButtons buttons;

    struct Layout {
        QPointF symbol, title;
        QString count;  // empty: none
        QRectF countCapsule;
        QRectF clearDone;  // empty: none
    };
    // Reads the to-dos again and lays the header out.
    void follow() {
        const QList<DailyTodo> &todos = b_.todos();
        // With 5 to-dos of which 2 are done, open is 3: the capsule shows "3" and, as 3 is less
        // than 5, "Clear done" appears. An empty list gives neither.
        const qint64 open = std::count_if(todos.cbegin(), todos.cend(), [](const DailyTodo &t) { return !t.isDone; });
        const qreal h = height();
        Layout l;
        l.symbol = QPointF(7, h / 2);
        l.title = QPointF(22, (h - QFontMetricsF(headFont()).height()) / 2);
        const qreal x = 22 + WFText::measure(QStringLiteral("TODAY'S FOCUS"), headFont()).width + 8;
        if (open > 0) {
            l.count = QString::number(open);
            // The 13 px are two side paddings of 6.5, the offset at which paintEvent() draws the
            // number.
            l.countCapsule = QRectF(x, 0, WFText::tabularWidth(l.count, countFont()) + 13, h);
        }
        QList<PaintedButton> list;
        if (open < todos.size()) {
            const qreal w = QFontMetricsF(clearFont()).horizontalAdvance(QStringLiteral("Clear done"));
            // Right-aligned by the current width, which is why resizeEvent() has to lay the header
            // out again.
            l.clearDone = QRectF(width() - w, 0, w, h);
            list << PaintedButton{.name = QStringLiteral("clearDone"),
                                  .rect = l.clearDone,
                                  .accessibleName = QStringLiteral("Clear done"),
                                  .radius = 4};
        }
        buttons.set(list);
        // Without "Clear done" the header is no stop of the keyboard's.
        setFocusPolicy(list.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
        layout_ = l;
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override { follow(); }
    void paintEvent(QPaintEvent *) override {
        const Layout &l = layout_;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        WFSymbol::draw(p, QStringLiteral("checklist"), l.symbol, 11.5, WFTheme::mint);
        WFText::draw(p, l.title, 0, QStringLiteral("TODAY'S FOCUS"), headFont(), WFTheme::mint);
        if (!l.count.isEmpty()) {
            fillRounded(p, l.countCapsule, l.countCapsule.height() / 2, WFTheme::alpha(WFTheme::mint, 0.16));
            WFText::drawTabular(p, l.countCapsule.topLeft() + QPointF(6.5, 2), l.count, countFont(), WFTheme::mint);
        }
        if (!l.clearDone.isEmpty())
            WFText::drawCentered(p, l.clearDone.center(), QStringLiteral("Clear done"), clearFont(),
                                 WFTheme::inkMuted);
        buttons.paintFocus(p);
    }

private:
    const Brain &b_;
    AppActions &app_;
    Layout layout_;
};

// The entry field's frame: the plus symbol, the text field, the return button. The field
// is placed, and the return button laid out, when the draft turns blank or not.
class TodoEntry : public QWidget {
    Q_OBJECT

public:
    // The field must exist before the first relayout(), which reads its text and sets its
    // geometry. The Return key and the painted button both end in submitNewTodo().
    TodoEntry(TodoCard &card, QWidget *parent)
        : QWidget(parent), buttons(this, [this](const PaintedButton &) { card_.submitNewTodo(); }), card_(card) {
        field = new QLineEdit(this);
        field->setFrame(false);
        field->setPlaceholderText(QStringLiteral("Add a focus or intention\u2026"));
        field->setFont(WFFont::rounded(13.5, WFFont::Medium));
        QPalette pal = field->palette();
        // A transparent base lets the rounded frame painted by this widget show through the field.
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Text, WFTheme::ink);
        pal.setColor(QPalette::PlaceholderText, WFTheme::white(0.35));
        field->setPalette(pal);
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
        setFixedHeight(int(std::ceil(QFontMetricsF(field->font()).height() + 18 + 4)));
        QObject::connect(field, &QLineEdit::returnPressed, this, [this] { card_.submitNewTodo(); });
        QObject::connect(field, &QLineEdit::textChanged, this, [this] {
            // Only a change between blank and not blank needs a new layout: typing "a" into an
            // empty field does, going on to "ab" does not, and spaces alone count as blank.
            if (hasText() != shownText_) relayout();
        });
        buttons.includeChild(field);
        relayout();
    }
    QLineEdit *field;
    PaintedButtons buttons;
    bool hasText() const { return !field->text().trimmed().isEmpty(); }

protected:
    void resizeEvent(QResizeEvent *) override { relayout(); }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        fillRounded(p, QRectF(rect()), 11, WFTheme::white(0.045), WFTheme::white(0.09));
        // The centre at 18.5 puts the 15 px symbol 11 px from the left edge; relayout() starts the
        // field 8 px after it.
        WFSymbol::draw(p, QStringLiteral("plus.circle.fill"), QPointF(11 + 7.5, height() / 2.0), 15,
                       shownText_ ? WFTheme::mint : WFTheme::white(0.28));
        if (!returnButton_.isEmpty()) {
            fillRounded(p, returnButton_, 5, WFTheme::alpha(WFTheme::mint, 0.2));
            WFSymbol::draw(p, QStringLiteral("return"), returnButton_.center(), 10, WFTheme::mint);
        }
        buttons.paintFocus(p);
    }

private:
    void relayout() {
        shownText_ = hasText();
        // The 40 px are the 11 px margin, the 26 px button and a 3 px gap. At a width of 308 the
        // field is 263 wide while blank and 234 with text.
        const qreal right = shownText_ ? 40 : 11;
        field->setGeometry(QRectF(11 + 15 + 8, 4, width() - 34 - right, height() - 8).toRect());
        // An empty rectangle is what tells paintEvent() to draw no return button, so it is cleared
        // before the text is considered.
        returnButton_ = {};
        QList<PaintedButton> list;
        if (shownText_) {
            returnButton_ = QRectF(width() - 11 - 26, height() / 2.0 - 9, 26, 18);
            list << PaintedButton{.name = QStringLiteral("return"),
                                  .rect = returnButton_,
                                  .accessibleName = QStringLiteral("Add to-do"),
                                  .radius = 5};
        }
        buttons.set(list);
        update();
    }
    TodoCard &card_;
    bool shownText_ = false;
    QRectF returnButton_;
};

// Plain text keeps the label from reading its string as rich text, and the colour goes in as
// WindowText, the role a QLabel draws its text with.
QLabel *emptyLine(const QString &text, const QFont &font, const QColor &color, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}
}  // namespace

TodoCard::TodoCard(const Brain &b, AppActions &app, QWidget *parent) : QWidget(parent), b_(b), app_(app) {
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);
    header_ = new TodoHeader(b, app, this);
    auto *entry = new TodoEntry(*this, this);
    entry_ = entry;
    field_ = entry->field;
    v->addWidget(header_);
    v->addWidget(entry_);

    empty_ = new QWidget(this);
    auto *ev = new QVBoxLayout(empty_);
    ev->setContentsMargins(4, 8, 4, 8);
    ev->setSpacing(5);
    ev->addWidget(emptyLine(QStringLiteral("Keep 1\u20133 real priorities here."), WFFont::rounded(13, WFFont::Semibold),
                            WFTheme::alpha(WFTheme::ink, 0.8), empty_));
    ev->addWidget(emptyLine(
        QStringLiteral("Star your #1 priority so Wrenfield reminds you what you're returning to after each break."),
        WFFont::rounded(11.5), WFTheme::alpha(WFTheme::inkMuted, 0.8), empty_));
    v->addWidget(empty_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);  // Tab goes over the rows' buttons
    scroll_->viewport()->setAutoFillBackground(false);
    // Created without a parent because setWidget() makes the scroll area its owner.
    list_ = new TodoList;
    scroll_->setWidget(list_);
    list_->setAutoFillBackground(false);  // setWidget() turns it on: the rows lie on the card
    v->addWidget(scroll_, 1);
    // While the scroll area is hidden, this spacer takes the spare height and keeps the header,
    // entry and hint at the top. While it is shown, its stretch of 1 wins.
    v->addStretch(0);

    QObject::connect(&b_, &Brain::todosChanged, this, [this] { rebuild(); });
    // The first fill comes last, since rebuild() uses the field, the hint, the scroll area, the
    // list and the header.
    rebuild();
}

// Done to-dos do not count as open, so "  Write report " added to an empty or fully done list
// gives "Write report", pinned. With one open to-do it is not pinned.
std::optional<TodoCard::NewTodo> TodoCard::newTodoFrom(const QString &draft, const QList<DailyTodo> &todos) {
    const QString title = draft.trimmed();
    if (title.isEmpty()) return std::nullopt;
    const bool anyOpen = std::any_of(todos.cbegin(), todos.cend(), [](const DailyTodo &t) { return !t.isDone; });
    return NewTodo{title, !anyOpen};
}

void TodoCard::submitNewTodo() {
    const std::optional<NewTodo> add = newTodoFrom(field_->text(), b_.todos());
    if (!add) return;
    // Set before the add so that it is in place when the change reaches rebuild().
    animateNext(moveSpring);
    app_.dayEditor().addTodo(add->title, add->pinned);
    // Clearing also fires textChanged, through which the entry drops its return button.
    field_->clear();
}

QList<TodoRow *> TodoCard::rows() const { return list_->rows(); }

// Reconciles the row widgets with the model instead of making them anew, so a row that stays keeps
// its widget and with it any keyboard focus.
void TodoCard::rebuild() {
    ++rebuilds_;
    const QList<DailyTodo> sorted = b_.sortedTodos();
    QHash<QString, TodoRow *> keep;
    QList<TodoRow *> order;
    for (const DailyTodo &t : sorted) {
        // take() removes each matched row from byId_, so what remains after the loop belongs to
        // to-dos that are gone. With rows A, B, C and a model of C, A, D, rows C and A are reused,
        // D is made and B is left over.
        TodoRow *row = byId_.take(t.id);
        if (row) {
            row->setTodo(t);
        } else {
            row = new TodoRow(app_, *this, t, list_);
            // A row the keyboard comes to scrolls into view.
            QObject::connect(&row->buttons(), &PaintedButtons::focusMoved, this,
                             [this, row] { scroll_->ensureWidgetVisible(row, 0, 0); });
            ++rowsMade_;
        }
        keep.insert(t.id, row);
        order << row;
    }
    // Has to be read before byId_ is replaced by the new map, or the leaving rows would be lost.
    const QList<TodoRow *> leaving = byId_.values();
    byId_ = keep;
    // A row removed from the keyboard hands the focus on to the row now in its place.
    const QList<TodoRow *> shown = list_->rows();
    for (TodoRow *gone : leaving) {
        if (!gone->hasFocus()) continue;
        // The position is looked up among the rows as they were before setRows(). If B leaves A,
        // B, C, index 1 is now C; if C leaves, index 2 is capped to 1, which is B. With no rows
        // left, the focus goes to the entry field.
        const qsizetype at = shown.indexOf(gone);
        QWidget *next = order.isEmpty() ? static_cast<QWidget *>(field_) : order.value(std::min(at, order.size() - 1));
        next->setFocus(Qt::TabFocusReason);
    }
    list_->setRows(order, leaving, nextSpring_.value_or(moveSpring));
    // Tab goes from the entry's field through the rows as they are listed.
    QWidget *after = field_;
    // setTabOrder() links one pair at a time, so each row is chained to the one before it. This is
    // repeated on every rebuild because the sort order can change.
    for (TodoRow *row : order) {
        QWidget::setTabOrder(after, row);
        after = row;
    }
    // A chosen spring serves one rebuild; later ones fall back to moveSpring until animateNext()
    // is called again.
    nextSpring_.reset();
    empty_->setVisible(sorted.isEmpty());
    scroll_->setVisible(!sorted.isEmpty());
    // The header has no connection to the model of its own, so its count and "Clear done" stay
    // current only through this call.
    static_cast<TodoHeader *>(header_)->follow();
}

// Counts from the model by the same rule as the header, without reading what the header has laid
// out.
QString TodoCard::openCount() const {
    const QList<DailyTodo> &todos = b_.todos();
    const qint64 open = std::count_if(todos.cbegin(), todos.cend(), [](const DailyTodo &t) { return !t.isDone; });
    return open > 0 ? QString::number(open) : QString();
}

bool TodoCard::showsClearDone() const {
    const QList<DailyTodo> &todos = b_.todos();
    // One done to-do is enough, which matches the header's test that fewer are open than there are
    // in total.
    return std::any_of(todos.cbegin(), todos.cend(), [](const DailyTodo &t) { return t.isDone; });
}

// isHidden() reports the widget's own flag, so the answer also holds while the card or its window
// is not on screen; isVisible() would be false then.
bool TodoCard::showsEmptyState() const { return !empty_->isHidden(); }

const PaintedButtons &TodoCard::headerButtons() const { return static_cast<TodoHeader *>(header_)->buttons; }

void TodoCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 px border inside the widget, where it would otherwise be
    // cut at the edges.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, 18, 18);
    p.fillPath(shape, WFTheme::surface);
    p.setPen(QPen(QBrush(WFTheme::borderGradient(card)), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

#include "todo_card.moc"
