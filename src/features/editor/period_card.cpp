#include "features/editor/period_card.h"

#include "engine/duration.h"
#include "features/editor/editor_state.h"
#include "features/editor/editor_views.h"
#include "l10n/l10n.h"
#include "plan/document_access.h"
#include "plan/document_edits.h"
#include "plan/editor_model.h"
#include "plan/knobs.h"
#include "theme/focus_context.h"
#include "theme/theme.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/focus_icons.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/text_paint.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace quill::features::editor {

using theme::FocusContext;
using theme::Palette;

bool isMusicLink(const QString& link) {
    static const QRegularExpression pattern(QString::fromLatin1(kMusicLink));
    return pattern.match(link).hasMatch();
}

QString periodCardIdentity(const engine::Period& period) {
    return QStringLiteral("period ") + QString::fromStdString(period.ref) + QLatin1Char(' ') +
           QString::number(period.round.value_or(0)) + QLatin1Char(' ') +
           QString::number(period.index);
}

namespace {

// The card's title in the kind-label style and the kind's accent colour.
class KindTitle : public QWidget {
public:
    KindTitle(QString text, std::string kind, std::optional<std::string> color)
        : m_text(std::move(text)), m_kind(std::move(kind)), m_color(std::move(color)) {
        setAccessibleName(m_text);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        return static_cast<int>(
            std::ceil(ui::measureWrapped(theme::FocusType::kindLabel(), m_text, w).size.height()));
    }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor accent = theme::PaletteKinds::period(FocusContext::c(this), m_kind, m_color).accent;
        ui::drawWrapped(p, theme::FocusType::kindLabel(), m_text, rect(), accent);
    }

private:
    QString m_text;
    std::string m_kind;
    std::optional<std::string> m_color;
};

std::string textAt(const Json& map, const char* key) {
    const auto it = map.find(key);
    return it != map.end() && it->is_string() ? it->get<std::string>() : std::string();
}

QString q(const std::string& s) { return QString::fromStdString(s); }

QWidget* wrapRow(const QList<QWidget*>& items, int spacing) {
    return ui::flow(items, spacing);
}

QWidget* leftAligned(QWidget* widget) {
    auto* box = new QWidget();
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(widget);
    row->addStretch(1);
    return box;
}

}  // namespace

PeriodCard::PeriodCard(PeriodCardInputs inputs, QWidget* parent)
    : QWidget(parent), m_in(std::move(inputs)) {
    const auto* t = l10n::current().get();
    const engine::Period& period = m_in.period;
    const plan::SourceRef& ref = m_in.ref;
    m_periodMap = plan::periodAt(*m_in.definition, ref);
    m_inGroup = ref.body.has_value();
    m_thisRoundOnly = m_inGroup && m_in.roundOnly;
    std::optional<Json> override;
    if (m_thisRoundOnly) override = plan::overrideFor(*m_in.definition, ref);
    const int round = ref.round.value_or(1);

    // Where the period sits among its siblings.
    int position = 0;
    int siblings = 1;
    {
        const Json& nodes = plan::detail::nodesOf(*m_in.definition);
        if (m_inGroup) {
            position = *ref.body;
            siblings = static_cast<int>(plan::detail::groupAt(*m_in.definition, ref.node).at("body").size());
        } else {
            position = ref.node;
            siblings = static_cast<int>(nodes.size());
        }
    }

    QList<QWidget*> rows;
    // The title.
    m_title = l10n::periodName(q(period.kind), q(period.label), t);
    if (m_inGroup && period.of) m_title += t->editorRoundSuffix(period.round.value_or(1), *period.of);
    rows << new KindTitle(m_title, period.kind, period.color);

    // This round or every round.
    if (m_inGroup) {
        auto* head = new QWidget();
        auto* headRow = new QHBoxLayout(head);
        headRow->setContentsMargins(0, 0, 0, 0);
        headRow->addWidget(new ui::KitLabel(t->editorChangeAppliesTo(), theme::FocusType::caption(),
                                            &Palette::inkSoft),
                           1);
        headRow->addWidget(new ui::InfoButton(t->infoRoundOnlyTitle(), t->infoRoundOnlyBody()));
        rows << head;
        auto onRoundOnly = m_in.onRoundOnly;
        auto* choice = new ui::PillGroup({t->editorThisRoundOnly(round), t->editorEveryRound()},
                                         m_in.roundOnly ? 0 : 1, [onRoundOnly](int i) {
                                             if (onRoundOnly) onRoundOnly(i == 0);
                                         });
        m_roundChoice = choice;
        rows << choice;
    }

    // The kind.
    {
        QList<QWidget*> chips;
        for (const std::string& kind : periodKinds()) {
            chips << new KindChip(kind, l10n::kindName(q(kind), t), kind == period.kind,
                                  [this, kind] { setKind(kind); });
        }
        rows << new ui::Field(t->editorKind(), wrapRow(chips, 4));
    }

    // The name.
    {
        std::string start = textAt(m_periodMap, "label");
        if (m_thisRoundOnly && override && override->contains("label"))
            start = textAt(*override, "label");
        rows << new CommitField(
            t->commonName(), q(start),
            [this](const std::optional<QString>& value) {
                setLabel(value ? std::optional<std::string>(value->toStdString()) : std::nullopt);
            },
            l10n::kindName(q(period.kind), t));
    }

    // The length.
    {
        auto* stepper = new ui::FocusStepper(
            util::fmtDuration(static_cast<double>(period.base)),
            period.base > 10 ? std::function<void()>([this] { stepLength(-1); })
                             : std::function<void()>(),
            [this] { stepLength(+1); }, t->editorLength());
        m_length = stepper;
        rows << titledRow(t->editorLength(), std::nullopt, stepper);
    }

    // Ask each time.
    {
        const bool asks = plan::asksLength(*m_in.definition, ref);
        auto* toggle = new ui::FocusToggle(asks, [this](bool on) { setAsk(on); },
                                           t->editorAskLengthSemantics());
        rows << titledRow(t->editorAskEachTime(),
                          asks ? std::optional<QString>(t->editorAskLengthCaption()) : std::nullopt,
                          toggle, 56, new ui::InfoButton(t->infoAskTitle(), t->infoAskBody()));
    }

    // Skip in this round.
    if (m_thisRoundOnly) {
        auto onSkip = m_in.onSkip;
        auto* toggle = new ui::FocusToggle(false, [onSkip](bool) {
            if (onSkip) onSkip();
        }, t->editorSkipInRound(round));
        m_skipRow = titledRow(t->editorSkipInRound(round), t->editorSkipCaption(), toggle, 56);
        rows << m_skipRow;
    }

    // Moves.
    {
        auto onMove = m_in.onMove;
        auto* earlier = new ui::QuietButton(t->editorMoveEarlier(),
                                            position >= 1 ? std::function<void()>([onMove] { onMove(-1); })
                                                          : std::function<void()>());
        auto* later = new ui::QuietButton(
            t->editorMoveLater(), position < siblings - 1
                                      ? std::function<void()>([onMove] { onMove(+1); })
                                      : std::function<void()>());
        rows << wrapRow({earlier, later}, 8);
    }

    // Cues.
    rows << new ui::SectionLabel(t->editorCues());
    {
        const auto cues = m_periodMap.find("cues");
        if (cues != m_periodMap.end() && cues->is_array() && !cues->empty()) {
            auto* group = new ui::ListGroup();
            for (size_t i = 0; i < cues->size(); ++i) {
                const Json& cue = (*cues)[i];
                QString title = q(textAt(cue, "label"));
                if (title.isEmpty())
                    title = textAt(cue, "mode") == "pause" ? t->editorCuePauses() : t->editorCueAlong();
                QString subtitle;
                try {
                    if (cue.contains("every"))
                        subtitle = t->editorCueEveryShort(util::fmtDuration(
                            static_cast<double>(engine::parseDuration(cue.at("every")))));
                    else
                        subtitle = t->editorCueAtShort(util::fmtDuration(static_cast<double>(
                            engine::parseDuration(cue.value("at", Json("PT0S"))))));
                } catch (const engine::SeqError&) {
                }
                auto onCue = m_in.onCue;
                const int index = static_cast<int>(i);
                group->addRow(new ui::NavRow(std::nullopt, title, subtitle, std::nullopt,
                                             [onCue, index] {
                                                 if (onCue) onCue(index);
                                             }));
            }
            rows << group;
        }
        auto onCue = m_in.onCue;
        auto* add = new ui::QuietButton(t->editorAddCue(), [onCue] {
            if (onCue) onCue(std::nullopt);
        });
        add->setIcon(ui::FocusIcons::add);
        rows << leftAligned(add);
    }

    // The folds.
    {
        ui::InfoButton* info = new ui::InfoButton(t->infoTimingTitle(), t->infoTimingBody());
        const QString summary = timingSummary(
            period, m_periodMap,
            {t->editorTimingOpen(), t->editorTimingWaits(), t->editorTimingFlex(),
             t->editorTimingNoFlex(), t->editorTimingFixed()});
        auto* timing = new Fold(t->editorTiming(), summary, m_in.timingOpen, m_in.onToggleTiming,
                                m_in.timingOpen ? timingRows() : QList<QWidget*>(), info);
        m_timing = timing;
        rows << timing;
        auto* look = new Fold(t->editorLookAndSound(), t->editorLookCaption(), m_in.lookOpen,
                              m_in.onToggleLook, m_in.lookOpen ? lookRows() : QList<QWidget*>());
        m_look = look;
        rows << look;
    }

    // Remove.
    if (m_in.onRemove) {
        auto* remove = new ui::QuietButton(
            m_inGroup ? t->editorRemoveFromEveryRound() : t->editorRemovePeriod(), m_in.onRemove);
        remove->setIcon(ui::FocusIcons::close);
        m_remove = remove;
        rows << leftAligned(remove);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeCard(m_in.inSheet || m_in.bare, rows));
}

void PeriodCard::change(const DocEdit& edit) {
    if (m_in.onChange) m_in.onChange(edit);
}

void PeriodCard::setKind(const std::string& kind) {
    const plan::SourceRef ref = m_in.ref;
    const bool roundOnly = m_thisRoundOnly;
    change([ref, kind, roundOnly](const JsonPtr& doc) { return writeKind(doc, ref, kind, roundOnly); });
}

void PeriodCard::setLabel(const std::optional<std::string>& label) {
    const plan::SourceRef ref = m_in.ref;
    const bool roundOnly = m_thisRoundOnly;
    change([ref, label, roundOnly](const JsonPtr& doc) {
        return writeLabel(doc, ref, label, roundOnly);
    });
}

void PeriodCard::stepLength(int direction) {
    const plan::SourceRef ref = m_in.ref;
    const bool roundOnly = m_thisRoundOnly;
    const int64_t base = m_in.period.base;
    change([=](const JsonPtr& doc) { return stepPeriodLength(doc, ref, base, direction, roundOnly); });
}

void PeriodCard::setAsk(bool ask) {
    const plan::SourceRef ref = m_in.ref;
    const std::string label = m_in.period.label;
    change([=](const JsonPtr& doc) {
        return ask ? plan::askLength(doc, ref, label) : plan::fixLength(doc, ref);
    });
}

QList<QWidget*> PeriodCard::timingRows() {
    const auto* t = l10n::current().get();
    const engine::Period& period = m_in.period;
    const plan::SourceRef ref = m_in.ref;
    QList<QWidget*> rows;
    const bool open = period.open.has_value();
    rows << new ui::ToggleRow(t->editorOpenTitle(), t->editorOpenCaption(), open, [this, ref](bool on) {
        change([ref, on](const JsonPtr& doc) {
            return plan::setOpen(doc, ref, on, std::nullopt, std::nullopt);
        });
    });
    if (open) {
        const auto min = period.open->min;
        const auto max = period.open->max;
        const int64_t base = period.base;
        auto* stepper = new ui::FocusStepper(
            max ? util::fmtDuration(static_cast<double>(*max)) : t->editorNoLimit(),
            max ? std::function<void()>([this, ref, min, max, base] {
                const int64_t next = plan::stepLength(*max, -1);
                const std::optional<int64_t> value =
                    next > base ? std::optional<int64_t>(next) : std::nullopt;
                change([=](const JsonPtr& doc) { return plan::setOpen(doc, ref, true, min, value); });
            })
                : std::function<void()>(),
            [this, ref, min, max, base] {
                const int64_t next = plan::stepLength(max ? *max : base, +1);
                change([=](const JsonPtr& doc) { return plan::setOpen(doc, ref, true, min, next); });
            },
            t->editorOpenMax());
        rows << titledRow(t->editorOpenMax(), std::nullopt, stepper);
    }
    const auto grace = period.grace;
    rows << new ui::ToggleRow(t->editorWaitTitle(), t->editorWaitCaption(), period.confirm,
                              [this, ref, grace](bool on) {
                                  change([=](const JsonPtr& doc) {
                                      return plan::setAdvance(doc, ref, on, grace);
                                  });
                              });
    if (period.confirm) {
        auto* stepper = new ui::FocusStepper(
            grace ? util::fmtDuration(static_cast<double>(*grace)) : t->editorNever(),
            grace ? std::function<void()>([this, ref, grace] {
                const int64_t next = plan::stepLength(*grace, -1);
                const std::optional<int64_t> value =
                    next == *grace ? std::nullopt : std::optional<int64_t>(next);
                change([=](const JsonPtr& doc) { return plan::setAdvance(doc, ref, true, value); });
            })
                  : std::function<void()>(),
            [this, ref, grace] {
                const int64_t next = grace ? plan::stepLength(*grace, +1) : 10;
                change([=](const JsonPtr& doc) { return plan::setAdvance(doc, ref, true, next); });
            },
            t->editorGrace());
        rows << titledRow(t->editorGrace(), std::nullopt, stepper);
    }
    if (!open) {
        const bool flexDefault = textAt(m_periodMap, "kind") == "focus";
        const auto flex = m_periodMap.find("flex");
        const bool on = flex != m_periodMap.end() && flex->is_boolean() ? flex->get<bool>() : flexDefault;
        rows << new ui::ToggleRow(t->editorFlexTitle(), t->editorFlexCaption(), on,
                                  [this, ref, flexDefault](bool value) {
                                      change([=](const JsonPtr& doc) {
                                          return plan::setPeriodField(
                                              doc, ref, "flex",
                                              value == flexDefault ? Json(nullptr) : Json(value));
                                      });
                                  });
    }
    return rows;
}

QList<QWidget*> PeriodCard::lookRows() {
    const auto* t = l10n::current().get();
    const engine::Period& period = m_in.period;
    const plan::SourceRef ref = m_in.ref;
    QList<QWidget*> rows;
    rows << new ui::KitLabel(m_inGroup ? t->editorColourEveryRound() : t->editorColour(),
                             theme::FocusType::caption(), &Palette::inkSoft);
    const std::optional<QString> color =
        period.color ? std::optional<QString>(q(*period.color)) : std::nullopt;
    rows << new ui::SwatchRow(color, [this, ref, color](const QString& picked) {
        const Json value = color && *color == picked ? Json(nullptr) : Json(picked.toStdString());
        change([=](const JsonPtr& doc) { return plan::setPeriodField(doc, ref, "color", value); });
    });
    if (period.color) {
        auto* use = new ui::QuietButton(
            t->editorUseKindColour(l10n::kindName(q(period.kind), t).toLower()), [this, ref] {
                change([=](const JsonPtr& doc) {
                    return plan::setPeriodField(doc, ref, "color", Json(nullptr));
                });
            });
        rows << leftAligned(use);
    }
    rows << new ui::KitLabel(t->editorSoundAtStart(), theme::FocusType::caption(), &Palette::inkSoft);
    const std::vector<std::pair<std::optional<std::string>, QString>> sounds = {
        {std::nullopt, t->editorSoundUsual()},  {"focus", t->editorSoundFocusChime()},
        {"break", t->editorSoundBreakChime()},  {"cue", t->editorSoundTick()},
        {"done", t->editorSoundBells()},        {"none", t->editorSoundSilent()}};
    QList<QWidget*> pills;
    for (const auto& [value, label] : sounds) {
        const bool chosen = value == period.sound;
        pills << new ui::Pill(label, chosen, [this, ref, value] {
            const Json v = value ? Json(*value) : Json(nullptr);
            change([=](const JsonPtr& doc) { return plan::setPeriodField(doc, ref, "sound", v); });
        });
    }
    rows << wrapRow(pills, 8);
    rows << new CommitField(
        m_inGroup ? t->editorPlaylistEveryRound() : t->editorPlaylist(),
        period.music ? std::optional<QString>(q(*period.music)) : std::nullopt,
        [this, ref](const std::optional<QString>& value) {
            const Json v = value ? Json(value->toStdString()) : Json(nullptr);
            change([=](const JsonPtr& doc) { return plan::setPeriodField(doc, ref, "music", v); });
        },
        t->editorPlaylistHint(), 1, [t](const QString& link) -> std::optional<QString> {
            if (isMusicLink(link)) return std::nullopt;
            return t->editorPlaylistNeedsHttps();
        });
    return rows;
}

}  // namespace quill::features::editor
