// TVEMOHostLog: where the host reports what it does, one line per observable act.
#pragma once

#include <functional>
#include <string>
#include <utility>

// Lines carry no time stamp; the sink adds what it needs. Without a sink lines are dropped.
//
// Line kinds: "request ..." for every call a plug-in makes that asks the host to act
// (questions such as GetState are not logged), and a plain description for what the host
// does or sees happen (track started, state, volume, extension registered, ...).
class TVEMOHostLog {
public:
    using TSink = std::function<void(const std::string& line)>;

    void SetSink(TSink sink) { sink_ = std::move(sink); }
    void Write(const std::string& line) const {
        if (sink_)
            sink_(line);
    }

private:
    TSink sink_;
};
