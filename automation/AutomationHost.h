#pragma once

namespace corvane::automation {

// What the automation objects ask of the running program: the commands a client may start.
// The main window implements it; the automation layer knows nothing else of the windows.
class AutomationHost
{
public:
    virtual ~AutomationHost() = default;

    // Edit, Delete Tool List on the current tool list: asks the user, then deletes the list's
    // tools and the list. False when that failed (the failure has been shown); true when done or
    // answered No.
    virtual bool deleteToolList() = 0;

protected:
    AutomationHost() = default;
    AutomationHost(const AutomationHost&) = default;
    AutomationHost& operator=(const AutomationHost&) = default;
};

} // namespace corvane::automation
