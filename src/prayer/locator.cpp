/*
 * Asks the system for one position fix and turns the answer into a place or a message for the
 * user. SystemPositionSource::current() bridges Qt's signals to a coroutine through a promise that
 * the first signal settles. locateWith() awaits any such source, checks and rounds the
 * coordinates, and picks the text for each kind of failure.
 */
#include "prayer/locator.h"

#include "l10n/l10n.h"

#include <QCoroFuture>
#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QPromise>

#include <cmath>

namespace quill::prayer {
namespace {

using Kind = PositionAnswer::Kind;

}  // namespace

// Scales, rounds and scales back: 51.476 becomes 51.48, and -0.125 becomes -0.13.
double roundToHundredths(double value) {
    return std::round(value * 100.0) / 100.0;
}

QCoro::Task<PositionAnswer> SystemPositionSource::current() {
    // Held in the coroutine's frame, so the source and its connections last until the answer has
    // arrived.
    std::unique_ptr<QGeoPositionInfoSource> source(
        QGeoPositionInfoSource::createDefaultSource(nullptr));
    if (!source) co_return PositionAnswer{Kind::off};
    // Shared because QPromise cannot be copied, while `settle` is copied into both signal
    // handlers.
    auto promise = std::make_shared<QPromise<PositionAnswer>>();
    QFuture<PositionAnswer> future = promise->future();
    promise->start();
    auto settle = [promise](PositionAnswer answer) {
        // The first answer wins; a later signal finds the future finished and is ignored.
        if (promise->future().isFinished()) return;
        promise->addResult(answer);
        promise->finish();
    };
    QObject::connect(source.get(), &QGeoPositionInfoSource::positionUpdated, source.get(),
                     [settle](const QGeoPositionInfo& info) {
                         const auto c = info.coordinate();
                         if (!c.isValid()) {
                             settle({Kind::failed});
                             return;
                         }
                         settle({Kind::fix, c.latitude(), c.longitude()});
                     });
    QObject::connect(source.get(), &QGeoPositionInfoSource::errorOccurred, source.get(),
                     [settle](QGeoPositionInfoSource::Error error) {
                         switch (error) {
                             case QGeoPositionInfoSource::AccessError:
                                 settle({Kind::denied});
                                 return;
                             case QGeoPositionInfoSource::ClosedError:
                                 settle({Kind::off});
                                 return;
                             case QGeoPositionInfoSource::UnknownSourceError:
                             case QGeoPositionInfoSource::UpdateTimeoutError:
                             case QGeoPositionInfoSource::NoError:
                                 settle({Kind::failed});
                                 return;
                         }
                         // Reached only for an error value outside the listed ones, so the wait
                         // still ends.
                         settle({Kind::failed});
                     });
    // Requested only after both handlers are connected, so an immediate signal is not lost. When
    // the time runs out, the source reports an error, which settles the promise.
    source->requestUpdate(m_timeoutMs);
    const PositionAnswer answer = co_await future;
    co_return answer;
}

// The shared pointer is taken by value so that the source stays alive while this coroutine is
// suspended.
QCoro::Task<LocateResult> locateWith(std::shared_ptr<PositionSource> source) {
    PositionAnswer answer;
    try {
        answer = co_await source->current();
    } catch (const std::exception&) {
        answer = PositionAnswer{Kind::failed};
    }
    const auto texts = l10n::current();
    // Failure is the starting result; the failed case and a fix with unusable coordinates both
    // leave it in place.
    LocateResult result = NotLocated{texts->prayerLocationFailed()};
    switch (answer.kind) {
        case Kind::fix:
            // The limits are inclusive and checked before rounding, which cannot leave the range:
            // 89.996 becomes 90.
            if (std::isfinite(answer.lat) && std::isfinite(answer.lng) &&
                std::abs(answer.lat) <= 90 && std::abs(answer.lng) <= 180) {
                result =
                    Located{Place{texts->prayerYourLocation().toStdString(),
                                  roundToHundredths(answer.lat), roundToHundredths(answer.lng)}};
            }
            break;
        case Kind::off:
            result = NotLocated{texts->prayerLocationOff()};
            break;
        case Kind::denied:
            result = NotLocated{texts->prayerLocationDenied()};
            break;
        case Kind::failed:
            break;
    }
    co_return result;
}

}  // namespace quill::prayer
