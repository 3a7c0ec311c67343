// SPDX-License-Identifier: MIT
#include "ExchangeLimits.h"

ExchangeLimits::ExchangeLimits(const TransferOptions &options, Clock::time_point start)
    : options_(options), start_(start)
{}

ExchangeLimits::Clock::rep ExchangeLimits::tick(Clock::time_point point)
{
    // 0 stands for "not yet"; a clock whose epoch is now is a tick off at worst.
    const Clock::rep count = point.time_since_epoch().count();
    return count != 0 ? count : 1;
}

ExchangeLimits::Clock::time_point ExchangeLimits::at(const Moment &moment)
{
    return Clock::time_point(Clock::duration(moment.load()));
}

bool ExchangeLimits::setOnce(Moment &moment, Clock::time_point now)
{
    Clock::rep none = 0;
    return moment.compare_exchange_strong(none, tick(now));
}

void ExchangeLimits::connected(Clock::time_point now)
{
    if (setOnce(connectedAt_, now))
        lastMoveAt_ = tick(now);
}

void ExchangeLimits::requestMoved(Clock::time_point now)
{
    if (requestOutAt_.load() == 0)
        lastMoveAt_ = tick(now);
}

void ExchangeLimits::requestOut(Clock::time_point now)
{
    if (setOnce(requestOutAt_, now)) {
        lastMoveAt_ = tick(now);
        setOnce(replyStartAt_, now);
    }
}

void ExchangeLimits::replyMoved(Clock::time_point now)
{
    setOnce(replyStartAt_, now);
    if (requestOutAt_.load() != 0)
        lastMoveAt_ = tick(now);
}

ExchangeLimits::Limit ExchangeLimits::next(bool watchStall) const
{
    if (!isConnected()) {
        if (options_.connectTimeoutSeconds <= 0)
            return {std::nullopt, FailureKind::Connect};
        return {start_ + std::chrono::seconds(options_.connectTimeoutSeconds),
                FailureKind::Connect};
    }
    Limit limit{std::nullopt, FailureKind::Stall};
    if (watchStall && options_.stallTimeoutSeconds > 0)
        limit.at = at(lastMoveAt_) + std::chrono::seconds(options_.stallTimeoutSeconds);
    if (replyStartAt_.load() != 0 && options_.replyDeadlineSeconds > 0) {
        const Clock::time_point due =
            at(replyStartAt_) + std::chrono::seconds(options_.replyDeadlineSeconds);
        if (!limit.at || due <= *limit.at)
            limit = {due, FailureKind::ReplyDeadline};
    }
    return limit;
}

FailureKind ExchangeLimits::expired(Clock::time_point now) const
{
    const Limit limit = next();
    return limit.at && now >= *limit.at ? limit.kind : FailureKind::None;
}
