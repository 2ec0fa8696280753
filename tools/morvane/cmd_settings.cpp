// morvane settings get|set|backup|restore: the printer's configuration by name.

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "input_files.h"
#include "platform.h"
#include "setting_keys.h"
#include "tarvPPMorvane.h"

namespace morvane::cli {
namespace {

// Stands for a secret value in output and backups; restore skips a secret whose text equals it, so
// a backup saved without --show-secrets leaves the printer's secret as it is.
constexpr const char* kMasked = "***";

struct GetOptions {
    std::vector<std::string> keys;
    bool showSecrets = false;
};

struct SetOptions {
    std::vector<std::string> assignments;
    bool commit = false;
};

// Shared by backup (file, showSecrets) and restore (file, commit); each command uses only its own
// fields.
struct FileOptions {
    std::string file;
    bool commit = false;
    bool showSecrets = false;
};

// Needs an open printer; the model names a backup and must match on restore.
std::string ConnectedModel() { return ModelName(Check("reading the model", quil_GetPrinterModel())); }

// The value of an available setting; nothing when the printer has no such entry.
std::optional<std::string> Read(const SettingKey& key) {
    // The buffer is zeroed and the library is given one byte less than its size, so the last byte
    // stays NUL even when the value fills the rest.
    char value[256] = {};
    const std::string name(key.name);
    const int32_t result = quil_GetPrinterSetting(name.c_str(), value, sizeof value - 1);
    // "Not supported" means this printer has no such entry and becomes nullopt; any other error
    // ends the command through Check.
    if (result == MORVANE_ERR_NOT_SUPPORTED) return std::nullopt;
    Check("reading " + name, result);
    return std::string(value);
}

// An unknown name ends the command as bad input; the callers run this before opening the printer,
// so a misspelt name fails without any printer traffic.
const SettingKey& Known(const std::string& name) {
    const SettingKey* key = FindSettingKey(name);
    if (key == nullptr) FailInput("unknown setting '" + name + "'");
    return *key;
}

std::string Shown(const SettingKey& key, const std::string& value, bool showSecrets) {
    // Masks only a non-empty secret when secrets were not asked for; an empty secret stays empty,
    // so an unset password can be told from a set one.
    return key.secret && !showSecrets && !value.empty() ? kMasked : value;
}

using Changes = std::vector<std::pair<const SettingKey*, std::string>>;

// Three outcomes: no changes, checked but not committed, or committed; the count in the messages
// is the number of keys Apply actually set.
void Commit(Context& context, bool commit, const std::vector<const SettingKey*>& changed) {
    if (changed.empty()) {
        context.Say("Nothing to change.");
        return;
    }
    const std::string count = std::to_string(changed.size());
    // Without --commit the commit call is skipped; Apply has already compared each value with the
    // printer's and made its set calls.
    if (!commit) {
        context.Say("Checked " + count + " change(s); nothing was sent to the printer (add --commit to store them).");
        return;
    }
    const int32_t result = quil_CommitPrinterSettings();
    // This result means a partial store: each changed key is asked whether it was left unsent, and
    // only those are named.
    if (result == MORVANE_ERR_ARGUMENT) {
        // Everything else was stored; name what the printer did not get.
        std::string unsent;
        for (const SettingKey* key : changed) {
            const std::string name(key->name);
            // Only a reply of exactly 1 counts as unsent; the names are joined by ", ", as in "A,
            // B".
            if (quil_IsSettingUnsent(name.c_str()) == 1) unsent += (unsent.empty() ? "" : ", ") + name;
        }
        // When no key reports itself unsent the message says "a setting"; the exit status is
        // derived from the commit's result code.
        throw Failure(ExitStatusOf(result), "not stored: " + (unsent.empty() ? std::string("a setting") : unsent) +
                                                " (the printer's command cannot carry the value); the other changes "
                                                "were stored");
    }
    Check("storing the settings in the printer", result);
    context.Say("Stored " + count + " setting(s) in the printer.");
}

// Sets each (key, value) whose value differs from the printer's; the keys set.
std::vector<const SettingKey*> Apply(const Changes& changes) {
    std::vector<const SettingKey*> changed;
    for (const auto& [key, value] : changes) {
        const std::string name(key->name);
        const auto current = Read(*key);
        // A key the library knows but this printer lacks ends the command; keys earlier in the
        // list have already been set by then but not committed.
        if (!current) FailCode("setting '" + name + "' is not available on this printer", MORVANE_ERR_NOT_SUPPORTED);
        if (*current == value) continue;
        const int32_t result = quil_SetPrinterSetting(name.c_str(), value.c_str());
        if (result == MORVANE_ERR_NOT_SUPPORTED)
            FailCode("setting '" + name + "' is not available on this printer", result);
        Check("setting " + name, result);
        changed.push_back(key);
    }
    return changed;
}

// Named keys are checked against the table before the printer is opened.
void RunGet(Context& context, const GetOptions& options) {
    std::vector<const SettingKey*> wanted;
    for (const std::string& name : options.keys) wanted.push_back(&Known(name));
    // With no names, every known key is read; in that mode entries the printer lacks are skipped
    // quietly, while a named one that is missing ends the command.
    const bool all = wanted.empty();
    if (all)
        for (const SettingKey& key : SettingKeys()) wanted.push_back(&key);
    context.OpenPrinter();

    nlohmann::json data = nlohmann::json::object();
    std::vector<std::pair<std::string, std::string>> rows;
    for (const SettingKey* key : wanted) {
        const auto value = Read(*key);
        const std::string name(key->name);
        if (!value) {
            if (all) continue;
            FailCode("setting '" + name + "' is not available on this printer", MORVANE_ERR_NOT_SUPPORTED);
        }
        const std::string shown = Shown(*key, *value, options.showSecrets);
        data[name] = shown;
        rows.emplace_back(name, shown);
    }
    // The column is the longest name plus two spaces: with names of 13 and 9 characters, values
    // start at column 15.
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());
    std::ostringstream text;
    for (const auto& [name, value] : rows) {
        // Exactly one named key prints its bare value, for scripts; listing all keys keeps the
        // name column even when only one row results.
        if (!all && rows.size() == 1) {
            text << TerminalText(value) << '\n';  // one value alone, for scripts
            continue;
        }
        text << std::left << std::setw(static_cast<int>(width + 2)) << name << TerminalText(value) << '\n';
    }
    context.Emit(data, text.str());
}

// Every assignment is parsed and checked before the printer is opened, so the first bad one ends
// the command before anything is set.
void RunSet(Context& context, const SetOptions& options) {
    Changes changes;
    for (const std::string& assignment : options.assignments) {
        // Split at the first '=', so the value may itself hold '=': "A=b=c" sets A to "b=c", and
        // "A=" passes an empty value to NormalisedValue.
        const auto equals = assignment.find('=');
        if (equals == std::string::npos) FailInput("'" + assignment + "' is not KEY=VALUE");
        const SettingKey& key = Known(assignment.substr(0, equals));
        if (key.readOnly) FailInput("setting '" + std::string(key.name) + "' is read-only");
        std::string reason;
        // NormalisedValue gives the value in the form the printer is sent, or nothing with the
        // reason filled in.
        const auto value = NormalisedValue(key, assignment.substr(equals + 1), reason);
        if (!value) FailInput("setting '" + std::string(key.name) + "': value " + reason);
        changes.emplace_back(&key, *value);
    }
    context.OpenPrinter();
    Commit(context, options.commit, Apply(changes));
}

// Keys that are not Copyable, or that this printer lacks, are left out of the backup.
void RunBackup(Context& context, const FileOptions& options) {
    context.OpenPrinter();
    nlohmann::json settings = nlohmann::json::object();
    bool holdsSecrets = false;
    for (const SettingKey& key : SettingKeys()) {
        if (!Copyable(key)) continue;
        const auto value = Read(key);
        if (!value) continue;
        settings[std::string(key.name)] = Shown(key, *value, options.showSecrets);
        // Set whenever a secret key is written while --show-secrets is on; it makes
        // ReplaceWholeFile create the file readable by its owner only.
        holdsSecrets = holdsSecrets || (key.secret && options.showSecrets);
    }
    // The model is stored so that restore can refuse a printer of another model.
    const nlohmann::json backup{{"model", ConnectedModel()}, {"settings", settings}};
    std::string error;
    // Indented by two spaces and ended with a newline; on failure the old file stays as it was.
    if (!ReplaceWholeFile(options.file, backup.dump(2) + '\n', holdsSecrets, error))
        FailInput(options.file + ": cannot be written (" + error + ")");
    // The count is the number of entries in the saved settings object.
    context.Say("Saved " + std::to_string(settings.size()) + " settings of the " + backup["model"].get<std::string>() +
                " to " + options.file + ".");
}

// Every setting the library knows, with the form of its value and how the
// tool treats it; needs no printer.
void RunKeys(const Context& context) {
    // Built from the library's key table alone, so the printer is never opened.
    nlohmann::json data = nlohmann::json::array();
    std::size_t width = 0;
    // Names are padded to the longest name plus two spaces.
    for (const SettingKey& key : SettingKeys()) width = std::max(width, key.name.size());
    std::ostringstream text;
    for (const SettingKey& key : SettingKeys()) {
        std::string form(FormName(key.form));
        if (key.form == ValueForm::kNumber)
            form += " " + std::to_string(key.minimum) + "-" + std::to_string(key.maximum);
        std::vector<std::string> marks;
        if (key.readOnly) marks.emplace_back("read-only");
        if (key.secret) marks.emplace_back("secret");
        if (key.live) marks.emplace_back("live");
        if (key.deviceSpecific) marks.emplace_back("this printer's own");
        std::string line = key.name + std::string(width + 2 - key.name.size(), ' ') + form;
        // The first mark opens "  (" and later ones follow ", "; a read-only secret key ends its
        // line with "  (read-only, secret)".
        for (std::size_t i = 0; i < marks.size(); ++i) line += (i == 0 ? "  (" : ", ") + marks[i];
        text << line << (marks.empty() ? "" : ")") << '\n';
        nlohmann::json entry{{"name", key.name},         {"form", FormName(key.form)},
                             {"readOnly", key.readOnly}, {"secret", key.secret},
                             {"live", key.live},         {"deviceSpecific", key.deviceSpecific}};
        if (key.form == ValueForm::kNumber) {
            entry["minimum"] = key.minimum;
            entry["maximum"] = key.maximum;
        }
        data.push_back(entry);
    }
    context.Emit(data, text.str());
}

void RunRestore(Context& context, const FileOptions& options) {
    // The whole file is read and checked before the printer is opened, so a bad backup fails
    // without printer traffic.
    const std::string content = ReadInput(options.file);
    nlohmann::json backup;
    try {
        backup = nlohmann::json::parse(content);
    } catch (const nlohmann::json::exception&) {
        FailInput(options.file + ": not a settings backup (not JSON)");
    }
    if (!backup.is_object() || !backup.contains("model") || !backup["model"].is_string() ||
        !backup.contains("settings") || !backup["settings"].is_object())
        FailInput(options.file + ": not a settings backup (needs \"model\" and \"settings\")");
    Changes changes;
    // Every name must be known and every value must be text, even for entries that are skipped
    // below.
    for (const auto& [name, value] : backup["settings"].items()) {
        const SettingKey& key = Known(name);
        if (!value.is_string()) FailInput(options.file + ": the value of '" + name + "' is not text");
        const std::string text = value.get<std::string>();
        // Entries that are not Copyable are dropped only after they have passed the checks above.
        if (!Copyable(key)) continue;
        if (key.secret && text == kMasked) continue;  // backed up without the secret
        std::string reason;
        const auto checked = NormalisedValue(key, text, reason);
        if (!checked) FailInput(options.file + ": setting '" + name + "': value " + reason);
        changes.emplace_back(&key, *checked);
    }
    context.OpenPrinter();
    // The model is compared after connecting but before Apply, so a backup of another model
    // changes nothing.
    const std::string model = ConnectedModel();
    if (model != backup["model"].get<std::string>())
        FailInput(options.file + ": a backup of a " + backup["model"].get<std::string>() + ", this printer is a " +
                  model);
    Commit(context, options.commit, Apply(changes));
}

}  // namespace

void AddSettingsCommands(CLI::App& app, Context& context) {
    CLI::App* settings = app.add_subcommand("settings", "Read, change, back up and restore the printer's settings");
    // Exactly one of get, keys, set, backup or restore must follow.
    settings->require_subcommand(1);

    auto get = std::make_shared<GetOptions>();
    CLI::App* getCommand =
        settings->add_subcommand("get", "Show settings by name (all that the printer has when none are named)");
    getCommand->add_option("KEY", get->keys, "Setting names such as Print:Density");
    getCommand->add_flag("--show-secrets", get->showSecrets, "Show passwords and pairing keys instead of ***");
    AddJsonFlag(*getCommand, context);
    getCommand->callback([&context, get] { RunGet(context, *get); });

    CLI::App* keysCommand = settings->add_subcommand(
        "keys", "List every setting name the library knows, with the form of its value (needs no printer)");
    AddJsonFlag(*keysCommand, context);
    keysCommand->callback([&context] { RunKeys(context); });

    auto set = std::make_shared<SetOptions>();
    CLI::App* setCommand = settings->add_subcommand(
        "set", "Check and change settings; --commit stores them in the printer (otherwise nothing is sent)");
    // Takes one or more KEY=VALUE words.
    setCommand->add_option("KEY=VALUE", set->assignments, "Setting name and its new value")->required();
    setCommand->add_flag("--commit", set->commit, "Store the changes in the printer");
    setCommand->callback([&context, set] { RunSet(context, *set); });

    auto backup = std::make_shared<FileOptions>();
    CLI::App* backupCommand =
        settings->add_subcommand("backup", "Save the printer's settings to a JSON file (secrets as *** by default)");
    backupCommand->add_option("FILE", backup->file, "JSON file to write")->required();
    backupCommand->add_flag("--show-secrets", backup->showSecrets, "Save passwords and pairing keys too");
    backupCommand->callback([&context, backup] { RunBackup(context, *backup); });

    auto restore = std::make_shared<FileOptions>();
    CLI::App* restoreCommand = settings->add_subcommand(
        "restore", "Set the settings of a backup on a printer of the same model; --commit stores them");
    restoreCommand->add_option("FILE", restore->file, "JSON file written by settings backup")->required();
    restoreCommand->add_flag("--commit", restore->commit, "Store the changes in the printer");
    restoreCommand->callback([&context, restore] { RunRestore(context, *restore); });
}

}  // namespace morvane::cli
