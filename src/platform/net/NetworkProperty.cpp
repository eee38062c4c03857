/*
 * Registers properties with their behaviour, guards access before entry, and finds changes by
 * comparing encoded bytes. The checks consult the behaviour's entered flag, and a property without
 * an owner passes them all.
 */
#include "platform/net/NetworkProperty.h"

#include <string>

#include "platform/net/NetworkBehaviour.h"

namespace plat::net {

NetPropertyBase::NetPropertyBase(NetworkBehaviour* o, const char* n) : owner(o), name(n ? n : "") {
    if (owner) owner->properties.push_back(this);
}

bool NetPropertyBase::CheckRead() const {
    if (!owner || owner->entered) return true;
    // The reading methods ignore this result and return the stored value anyway, so the check
    // serves for the log.
    LogOnce(loggedRead, "read before the object entered the session; this is the template value");
    return false;
}

bool NetPropertyBase::CheckWrite() {
    if (!owner || owner->entered) return true;
    LogOnce(loggedWrite, "written before the object entered the session, an error of the networking engine; "
                         "the write is ignored");
    return false;
}

void NetPropertyBase::Written() {
    if (owner) owner->PropertyWritten();
}

void NetPropertyBase::LogOnce(bool& flag, std::string_view what) const {
    if (flag || !owner) return;
    flag = true;
    owner->LogNet(LogLevel::Warning, "property " + std::string(name) + ": " + std::string(what));
}

// Encodes each property afresh and swaps the bytes into the baseline when they differ. A value
// that went from 1 to 2 and back to 1 between two calls is not reported.
std::vector<std::string_view> ChangeDetector::DetectChanges() {
    std::vector<std::string_view> changed;
    NetworkBehaviour* b = owner.Get();
    if (!b) return changed;
    auto& props = b->Properties();
    if (baseline.size() < props.size()) baseline.resize(props.size());
    std::vector<uint8_t> now;
    for (size_t i = 0; i < props.size(); ++i) {
        // Encode appends, so the buffer must be emptied first or it would hold earlier properties
        // too.
        now.clear();
        props[i]->Encode(now);
        if (now != baseline[i]) {
            changed.push_back(props[i]->Name());
            baseline[i].swap(now);
        }
    }
    return changed;
}

bool ChangeDetector::Valid() const { return static_cast<bool>(owner); }

}  // namespace plat::net
