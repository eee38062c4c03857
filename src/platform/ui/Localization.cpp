/*
 * Loads the locale list, swaps string tables and answers text lookups. The constructor queues the
 * start locale and SelectLocale replaces the queued index; OnCommitPhase then loads the table,
 * updates the state and notifies the handlers. A lookup tries the applied table first and then its
 * fallback, the start locale's table, which is kept for reuse.
 */
#include "platform/ui/Localization.h"

#include "platform/core/World.h"

#include <nlohmann/json.hpp>

namespace plat::ui {

namespace {
constexpr const char* kLocalesFile = "Project/locales.json";
}

StringTable::StringTable(LocaleInfo locale, std::map<std::string, std::string, std::less<>> entries,
                         std::shared_ptr<const StringTable> fallback, Log* log,
                         std::shared_ptr<std::set<std::string>> reportedMissing)
    : locale(std::move(locale)),
      entries(std::move(entries)),
      fallback(std::move(fallback)),
      log(log),
      reportedMissing(std::move(reportedMissing)) {}

// Follows the fallback chain until a table has the key. The pointer refers into that table's own
// map, so it must not outlive the table.
const std::string* StringTable::Lookup(std::string_view key) const {
    if (auto it = entries.find(key); it != entries.end()) return &it->second;
    return fallback ? fallback->Lookup(key) : nullptr;
}

bool StringTable::Contains(std::string_view key) const { return Lookup(key) != nullptr; }

std::string StringTable::Get(std::string_view key) const {
    if (const std::string* text = Lookup(key)) return *text;
    // The set is shared by the tables this service makes, so reloading a locale does not repeat
    // its warnings. The locale code in the id lets another locale still report the same key.
    std::string id = locale.code + "\n" + std::string(key);
    if (log && reportedMissing && reportedMissing->insert(id).second)
        log->Warn("String table of " + locale.displayName + " has no entry '" + std::string(key) + "'");
    return std::string(key);
}

Localization::Localization(World& w) : world(w) {
    world.AddSystem(this);
    const Json* json = world.GetAssets().LoadJson(kLocalesFile);
    if (json && json->is_object() && json->contains("locales") && (*json)["locales"].is_array()) {
        for (const Json& l : (*json)["locales"]) {
            if (!l.is_object() || !l.contains("code") || !l["code"].is_string() || !l.contains("name") ||
                !l["name"].is_string()) {
                world.GetLog().Error(std::string(kLocalesFile) + ": every locale needs a \"code\" and a \"name\"");
                continue;
            }
            locales.push_back(
                {l["code"].get<std::string>(), l["name"].get<std::string>(), l.value("table", std::string())});
        }
        if (json->contains("startLocale") && (*json)["startLocale"].is_number_integer())
            startLocale = (*json)["startLocale"].get<int>();
    }
    // An empty list also ends up with 0, but then nothing is queued, so LoadTable never indexes an
    // empty vector.
    if (startLocale < 0 || startLocale >= static_cast<int>(locales.size())) startLocale = 0;
    if (locales.empty()) world.GetLog().Error(std::string(kLocalesFile) + " lists no locales");
    else pending = startLocale;
}

Localization::~Localization() { world.RemoveSystem(this); }

std::string Localization::SelectedLocale() const {
    if (!initialised || selected < 0) return {};
    return locales[static_cast<size_t>(selected)].displayName;
}

void Localization::SelectLocale(int index) {
    if (index < 0 || index >= static_cast<int>(locales.size())) {
        world.GetLog().Warn("Locale index " + std::to_string(index) + " is out of range; ignored");
        return;
    }
    // Asking for the applied locale does nothing unless a change is queued: with 1 applied and 2
    // queued, selecting 1 must still replace the 2.
    if (!pending && index == selected) return;
    pending = index;
    // SelectedLocale is empty from here until the commit, while Get keeps answering from the old
    // table.
    initialised = false;
}

std::string Localization::Get(std::string_view key) const { return table ? table->Get(key) : std::string(key); }

Subscription Localization::OnTableChanged(std::function<void(const StringTable&)> handler) {
    Subscription sub = tableChanged.Subscribe(handler);
    // While a change is queued the handler is not called here, so it first sees the new table at
    // the commit.
    if (initialised && table) handler(*table);
    return sub;
}

std::shared_ptr<const StringTable> Localization::LoadTable(size_t index) {
    const LocaleInfo& info = locales[index];
    std::map<std::string, std::string, std::less<>> entries;
    Assets& assets = world.GetAssets();
    if (!info.table.empty() && assets.Exists(info.table)) {
        const Json* json = assets.LoadJson(info.table);
        if (json && json->is_object()) {
            // Values that are not strings are skipped, so their keys fall back like absent ones.
            for (auto& [key, value] : json->items())
                if (value.is_string()) entries[key] = value.get<std::string>();
        } else {
            world.GetLog().Error("String table " + info.table + " must be a JSON object of texts");
        }
    }
    bool isStart = static_cast<int>(index) == startLocale;
    // Recurses one level at most, because the inner call is for the start locale itself. That
    // table gets no fallback, which ends the lookup chain.
    if (!isStart && !startTable) startTable = LoadTable(static_cast<size_t>(startLocale));
    return std::make_shared<StringTable>(info, std::move(entries), isStart ? nullptr : startTable, &world.GetLog(),
                                         reportedMissing);
}

void Localization::OnCommitPhase() {
    if (!pending) return;
    // Emptied before the handlers run, so a SelectLocale made inside a handler stays queued for a
    // later commit.
    int index = *std::exchange(pending, std::nullopt);
    table = LoadTable(static_cast<size_t>(index));
    // Reselecting the start locale reads its table again; later tables then fall back to this
    // newer one.
    if (index == startLocale) startTable = table;
    selected = index;
    initialised = true;
    tableChanged.Invoke(*table);
}

std::string LocalizedString::Get(World& world) const { return world.State<Localization>().Get(key); }

}  // namespace plat::ui
