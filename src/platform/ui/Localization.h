#pragma once
// Locales and string tables. The locales are listed in
// content/Project/locales.json:
//   {"startLocale": 2, "locales": [{"code": "en", "name": "English (en)",
//     "table": "Localization/en.json"}, ...]}
// A table is a flat JSON object of key -> text. A locale without a table
// file, or a key its table lacks, falls back to the start locale's table.
//
// A selection is applied in the commit phase of the next frame: the table
// is swapped, the service becomes initialised, then the change handlers
// run. The start locale loads the same way, so IsInitialised() is false
// until the first frame after the service was made.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Log.h"
#include "platform/core/WorldSystem.h"

namespace plat::ui {

struct LocaleInfo {
    std::string code;         // "fa"
    std::string displayName;  // "Persian (fa)"
    std::string table;        // content path of its string table
};

class StringTable {
public:
    StringTable(LocaleInfo locale, std::map<std::string, std::string, std::less<>> entries,
                std::shared_ptr<const StringTable> fallback, Log* log,
                std::shared_ptr<std::set<std::string>> reportedMissing);

    const LocaleInfo& Locale() const { return locale; }
    bool Contains(std::string_view key) const;
    // The text for the key; a key no table has comes back as the key itself,
    // logged once per key and locale.
    std::string Get(std::string_view key) const;

private:
    const std::string* Lookup(std::string_view key) const;
    LocaleInfo locale;
    std::map<std::string, std::string, std::less<>> entries;
    std::shared_ptr<const StringTable> fallback;
    Log* log;
    std::shared_ptr<std::set<std::string>> reportedMissing;
};

class Localization : public WorldSystem {
public:
    explicit Localization(World& world);
    ~Localization() override;
    Localization(const Localization&) = delete;
    Localization& operator=(const Localization&) = delete;

    const std::vector<LocaleInfo>& AvailableLocales() const { return locales; }
    // Display name of the applied locale ("English (en)"); empty until initialised.
    std::string SelectedLocale() const;
    int SelectedIndex() const { return selected; }
    // Out of range: logged and ignored.
    void SelectLocale(int index);
    bool IsInitialised() const { return initialised; }

    // The applied table, or null until initialised.
    std::shared_ptr<const StringTable> Table() const { return table; }
    // The text in the applied locale; the key itself before initialisation.
    std::string Get(std::string_view key) const;

    // Runs the handler at once when a table is applied, then after every
    // completed change, until the subscription goes.
    [[nodiscard]] Subscription OnTableChanged(std::function<void(const StringTable&)> handler);

    void OnCommitPhase() override;

private:
    std::shared_ptr<const StringTable> LoadTable(size_t index);

    World& world;
    std::vector<LocaleInfo> locales;
    int startLocale = 0;
    int selected = -1;
    std::optional<int> pending;
    bool initialised = false;
    std::shared_ptr<const StringTable> table;
    std::shared_ptr<const StringTable> startTable;
    std::shared_ptr<std::set<std::string>> reportedMissing = std::make_shared<std::set<std::string>>();
    Event<const StringTable&> tableChanged;
};

// A {table, key} reference in scene data, read in the current locale.
// There is one string table per locale, so `table` only names it.
struct LocalizedString {
    std::string table;
    std::string key;

    std::string Get(World& world) const;

    static void Describe(auto& s) {
        s.Field("table", &LocalizedString::table);
        s.Field("key", &LocalizedString::key);
    }
};

}  // namespace plat::ui
