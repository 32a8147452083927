#include "workspace/dashboard/todo_card.h"

#include "ports/app_actions.h"
#include "model/brain.h"
#include "model/day_editor.h"
#include "kit/fonts.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace {
QFont titleFont(bool semibold) { return WFFont::rounded(13.5, semibold ? WFFont::Semibold : WFFont::Medium); }
QFont headFont() { return WFFont::tracked(WFFont::rounded(10.5, WFFont::Heavy), 1.2); }
QFont countFont() { return WFFont::rounded(10.5, WFFont::Bold); }
QFont clearFont() { return WFFont::rounded(11, WFFont::Semibold); }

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

// The header: symbol, title, open count and "Clear done".
class TodoHeader : public QWidget {
public:
    TodoHeader(const Brain &b, AppActions &app, QWidget *parent) : QWidget(parent), b_(b), app_(app) {
        setFixedHeight(int(std::ceil(QFontMetricsF(countFont()).height() + 4)));
    }
    HitRegions regions;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        regions.clear();
        const QList<DailyTodo> &todos = b_.todos();
        const qint64 open = std::count_if(todos.cbegin(), todos.cend(), [](const DailyTodo &t) { return !t.isDone; });
        const bool anyDone = open < todos.size();
        const qreal h = height();
        WFSymbol::draw(p, QStringLiteral("checklist"), QPointF(7, h / 2), 11.5, WFTheme::mint);
        const QFont hf = headFont();
        WFText::draw(p, QPointF(22, (h - QFontMetricsF(hf).height()) / 2), 0, QStringLiteral("TODAY'S FOCUS"), hf,
                     WFTheme::mint);
        qreal x = 22 + WFText::measure(QStringLiteral("TODAY'S FOCUS"), hf).width + 8;
        if (open > 0) {
            const QString n = QString::number(open);
            const qreal w = WFText::tabularWidth(n, countFont()) + 13;
            const QRectF cap(x, 0, w, h);
            fillRounded(p, cap, h / 2, WFTheme::alpha(WFTheme::mint, 0.16));
            WFText::drawTabular(p, QPointF(x + 6.5, 2), n, countFont(), WFTheme::mint);
        }
        if (anyDone) {
            const QString t = QStringLiteral("Clear done");
            const qreal w = QFontMetricsF(clearFont()).horizontalAdvance(t);
            const QRectF r(width() - w, 0, w, h);
            WFText::drawCentered(p, r.center(), t, clearFont(), WFTheme::inkMuted);
            regions.add(QStringLiteral("clearDone"), r, [this] { app_.dayEditor().clearCompletedTodos(); });
        }
    }
    void mousePressEvent(QMouseEvent *e) override { regions.press(e->position()); }
    void mouseReleaseEvent(QMouseEvent *e) override { regions.release(e->position()); }

private:
    const Brain &b_;
    AppActions &app_;
};

// The entry field's frame: the plus symbol, the text field, the return button.
class TodoEntry : public QWidget {
public:
    TodoEntry(TodoCard &card, QWidget *parent) : QWidget(parent), card_(card) {
        field = new QLineEdit(this);
        field->setFrame(false);
        field->setPlaceholderText(QStringLiteral("Add a focus or intention\u2026"));
        field->setFont(WFFont::rounded(13.5, WFFont::Medium));
        QPalette pal = field->palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Text, WFTheme::ink);
        pal.setColor(QPalette::PlaceholderText, WFTheme::white(0.35));
        field->setPalette(pal);
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
        setFixedHeight(int(std::ceil(QFontMetricsF(field->font()).height() + 18 + 4)));
        QObject::connect(field, &QLineEdit::returnPressed, this, [this] { card_.submitNewTodo(); });
        QObject::connect(field, &QLineEdit::textChanged, this, [this] { update(); });
    }
    QLineEdit *field;
    HitRegions regions;
    bool hasText() const { return !field->text().trimmed().isEmpty(); }

protected:
    void resizeEvent(QResizeEvent *) override {
        const qreal right = hasText() ? 40 : 11;
        field->setGeometry(QRectF(11 + 15 + 8, 4, width() - 34 - right, height() - 8).toRect());
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        regions.clear();
        fillRounded(p, QRectF(rect()), 11, WFTheme::white(0.045), WFTheme::white(0.09));
        WFSymbol::draw(p, QStringLiteral("plus.circle.fill"), QPointF(11 + 7.5, height() / 2.0), 15,
                       hasText() ? WFTheme::mint : WFTheme::white(0.28));
        if (hasText()) {
            const QRectF r(width() - 11 - 26, height() / 2.0 - 9, 26, 18);
            fillRounded(p, r, 5, WFTheme::alpha(WFTheme::mint, 0.2));
            WFSymbol::draw(p, QStringLiteral("return"), r.center(), 10, WFTheme::mint);
            regions.add(QStringLiteral("return"), r, [this] { card_.submitNewTodo(); });
        }
        resizeEvent(nullptr);
    }
    void mousePressEvent(QMouseEvent *e) override { regions.press(e->position()); }
    void mouseReleaseEvent(QMouseEvent *e) override { regions.release(e->position()); }

private:
    TodoCard &card_;
};
}  // namespace

// ---- a row --------------------------------------------------------------------------

TodoRow::TodoRow(AppActions &app, const DailyTodo &todo, QWidget *parent) : QWidget(parent), app_(app), todo_(todo) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void TodoRow::setTodo(const DailyTodo &todo) {
    if (todo == todo_) return;
    const bool relayout = todo.title != todo_.title || todo.isDone != todo_.isDone || todo.isPinned != todo_.isPinned;
    todo_ = todo;
    if (relayout) updateGeometry();
    update();
}

TodoRow::Look TodoRow::lookOf(const DailyTodo &t) {
    Look l;
    if (t.isDone) {
        l.fill = Qt::transparent;
        l.border = Qt::transparent;
        l.checkBorder = WFTheme::mint;
        l.title = WFTheme::alpha(WFTheme::inkMuted, 0.55);
        l.struck = true;
    } else if (t.isPinned) {
        l.fill = WFTheme::alpha(WFTheme::amber, 0.08);
        l.border = WFTheme::alpha(WFTheme::amber, 0.28);
        l.checkBorder = WFTheme::amber;
        l.title = WFTheme::ink;
        l.semibold = true;
        l.star = l.starFilled = true;
        l.starColor = WFTheme::amber;
        l.starHelp = QStringLiteral("Top priority");
    } else {
        l.fill = WFTheme::white(0.03);
        l.border = Qt::transparent;
        l.checkBorder = WFTheme::white(0.3);
        l.title = WFTheme::ink;
        l.star = true;
        l.starColor = WFTheme::white(0.22);
        l.starHelp = QStringLiteral("Pin as #1 focus");
    }
    return l;
}

namespace {
qreal titleWidth(qreal rowWidth, bool star) { return rowWidth - 20 - 17 - 9 - (star ? 14 + 9 : 0) - 18 - 9; }
}  // namespace

int TodoRow::heightForWidth(int w) const {
    const Look l = lookOf(todo_);
    const WFText::Block b = WFText::measure(todo_.title, titleFont(l.semibold), titleWidth(w, l.star), 2);
    return int(std::ceil(std::max<qreal>(18, b.height) + 16));
}

void TodoRow::paintEvent(QPaintEvent *) {
    const Look l = lookOf(todo_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    regions_.clear();
    fillRounded(p, QRectF(rect()), 10, l.fill, l.border);
    const qreal cy = height() / 2.0;
    qreal x = 10;
    const QRectF box(x, cy - 8.5, 17, 17);
    QPainterPath bp;
    bp.addRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
    if (todo_.isDone) p.fillPath(bp, WFTheme::mint);
    p.setPen(QPen(l.checkBorder, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bp);
    if (todo_.isDone) WFSymbol::draw(p, QStringLiteral("checkmark"), box.center(), 9.5, Qt::black);
    const QString id = todo_.id;
    regions_.add(QStringLiteral("check"), box.adjusted(-4, -4, 4, 4), [this, id] { app_.dayEditor().toggleTodo(id); });
    x += 17 + 9;
    const qreal tw = titleWidth(width(), l.star);
    const QFont tf = titleFont(l.semibold);
    const WFText::Block tb = WFText::measure(todo_.title, tf, tw, 2);
    const QPointF tl(x, cy - tb.height / 2);
    WFText::draw(p, tl, tw, todo_.title, tf, l.title, Qt::AlignLeft, 2);
    if (l.struck) {
        p.setPen(QPen(WFTheme::alpha(WFTheme::inkMuted, 0.45), 1));
        for (int i = 0; i < tb.lines; ++i) {
            const qreal ly = tl.y() + (i + 0.5) * tb.height / tb.lines;
            p.drawLine(QPointF(tl.x(), ly), QPointF(tl.x() + std::min(tw, tb.width), ly));
        }
    }
    qreal rx = width() - 10 - 18;
    const QRectF remove(rx, cy - 9, 18, 18);
    WFSymbol::draw(p, QStringLiteral("xmark"), remove.center(), 9.5, WFTheme::white(0.24));
    regions_.add(QStringLiteral("remove"), remove, [this, id] { app_.dayEditor().deleteTodo(id); });
    if (l.star) {
        const QRectF star(rx - 9 - 14, cy - 9, 14, 18);
        WFSymbol::draw(p, l.starFilled ? QStringLiteral("star.fill") : QStringLiteral("star"), star.center(), 11.5,
                       l.starColor);
        regions_.add(QStringLiteral("star"), star, [this, id] { app_.dayEditor().togglePinTodo(id); });
    }
}

void TodoRow::mousePressEvent(QMouseEvent *e) { regions_.press(e->position()); }
void TodoRow::mouseReleaseEvent(QMouseEvent *e) { regions_.release(e->position()); }

bool TodoRow::event(QEvent *e) {
    if (e->type() == QEvent::ToolTip) {
        auto *he = static_cast<QHelpEvent *>(e);
        const HitRegions::Region *r = regions_.at(he->pos());
        QString help;
        if (r && r->name == QLatin1String("star")) help = lookOf(todo_).starHelp;
        if (r && r->name == QLatin1String("remove")) help = QStringLiteral("Remove");
        if (help.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(he->globalPos(), help, this, r->rect.toRect());
        return true;
    }
    return QWidget::event(e);
}

// ---- the card -----------------------------------------------------------------------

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
    auto label = [&](const QString &text, const QFont &font, const QColor &color) {
        auto *l = new QLabel(text, empty_);
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setFont(font);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, color);
        l->setPalette(pal);
        ev->addWidget(l);
    };
    label(QStringLiteral("Keep 1\u20133 real priorities here."), WFFont::rounded(13, WFFont::Semibold),
          WFTheme::alpha(WFTheme::ink, 0.8));
    label(QStringLiteral("Star your #1 priority so Wrenfield reminds you what you're returning to after each break."),
          WFFont::rounded(11.5), WFTheme::alpha(WFTheme::inkMuted, 0.8));
    v->addWidget(empty_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    list_ = new QWidget;
    list_->setAutoFillBackground(false);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(5);
    listLayout_->addStretch(1);
    scroll_->setWidget(list_);
    list_->setAutoFillBackground(false);  // setWidget() turns it on
    v->addWidget(scroll_, 1);
    v->addStretch(0);

    QObject::connect(&b_, &Brain::todosChanged, this, [this] { rebuild(); });
    rebuild();
}

std::optional<TodoCard::NewTodo> TodoCard::newTodoFrom(const QString &draft, const QList<DailyTodo> &todos) {
    const QString title = draft.trimmed();
    if (title.isEmpty()) return std::nullopt;
    const bool anyOpen = std::any_of(todos.cbegin(), todos.cend(), [](const DailyTodo &t) { return !t.isDone; });
    return NewTodo{title, !anyOpen};
}

void TodoCard::submitNewTodo() {
    const std::optional<NewTodo> add = newTodoFrom(field_->text(), b_.todos());
    if (!add) return;
    app_.dayEditor().addTodo(add->title, add->pinned);
    field_->clear();
}

QList<TodoRow *> TodoCard::rows() const {
    QList<TodoRow *> out;
    for (int i = 0; i < listLayout_->count(); ++i)
        if (auto *r = dynamic_cast<TodoRow *>(listLayout_->itemAt(i)->widget())) out << r;
    return out;
}

void TodoCard::rebuild() {
    ++rebuilds_;
    const QList<DailyTodo> sorted = b_.sortedTodos();
    QHash<QString, TodoRow *> keep;
    for (const DailyTodo &t : sorted) {
        TodoRow *row = byId_.take(t.id);
        if (row) {
            row->setTodo(t);
        } else {
            row = new TodoRow(app_, t, list_);
            ++rowsMade_;
        }
        keep.insert(t.id, row);
    }
    for (TodoRow *gone : std::as_const(byId_)) delete gone;
    byId_ = keep;
    // Order the layout as the list is sorted, the stretch last.
    for (int i = 0; i < sorted.size(); ++i) {
        TodoRow *row = byId_.value(sorted[i].id);
        const int at = listLayout_->indexOf(row);
        if (at != i) {
            if (at >= 0) listLayout_->removeWidget(row);
            listLayout_->insertWidget(i, row);
        }
        row->show();
    }
    empty_->setVisible(sorted.isEmpty());
    scroll_->setVisible(!sorted.isEmpty());
    header_->update();
}

QString TodoCard::openCount() const {
    const QList<DailyTodo> &todos = b_.todos();
    const qint64 open = std::count_if(todos.cbegin(), todos.cend(), [](const DailyTodo &t) { return !t.isDone; });
    return open > 0 ? QString::number(open) : QString();
}

bool TodoCard::showsClearDone() const {
    const QList<DailyTodo> &todos = b_.todos();
    return std::any_of(todos.cbegin(), todos.cend(), [](const DailyTodo &t) { return t.isDone; });
}

bool TodoCard::showsEmptyState() const { return !empty_->isHidden(); }

const HitRegions &TodoCard::headerRegions() const { return static_cast<TodoHeader *>(header_)->regions; }

void TodoCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, 18, 18);
    p.fillPath(shape, WFTheme::surface);
    p.setPen(QPen(QBrush(WFTheme::borderGradient(card)), 1));
    p.drawPath(shape);
}
