// The power actions (hibernate, shut down, sleep) and the close-application action.
#pragma once

#include "core/SchedulerAction.h"

#include <cstdint>

// Category "Shutdown"; a task holds at most one power action. Each sends one request to the
// host's shutdown service, with the close flag added when the task also closes the player.
// Without the shutdown service nothing happens.
class TSchedulerCustomShutdownAction : public TSchedulerAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerAction::TSchedulerAction;
    void Execute() override;

protected:
    // The kind sent: 1 hibernate, 2 shut down, 3 sleep.
    virtual int32_t Kind() const = 0;
};

class TSchedulerHibernateAction : public TSchedulerCustomShutdownAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerCustomShutdownAction::TSchedulerCustomShutdownAction;
    const TSchedulerActionClass& GetClass() const override { return Class; }

protected:
    int32_t Kind() const override;
};

class TSchedulerShutdownAction : public TSchedulerCustomShutdownAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerCustomShutdownAction::TSchedulerCustomShutdownAction;
    const TSchedulerActionClass& GetClass() const override { return Class; }

protected:
    int32_t Kind() const override;
};

class TSchedulerSleepAction : public TSchedulerCustomShutdownAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerCustomShutdownAction::TSchedulerCustomShutdownAction;
    const TSchedulerActionClass& GetClass() const override { return Class; }

protected:
    int32_t Kind() const override;
};

// Closes the player (request 0x10). Next to a power action it sends nothing itself: that
// action's request carries the close flag. Refuses only a second close action.
class TSchedulerCloseAppAction : public TSchedulerAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerAction::TSchedulerAction;
    const TSchedulerActionClass& GetClass() const override { return Class; }
    void Execute() override;
};
