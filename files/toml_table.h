// Strict reading of TOML files with toml++: every error as "SOURCE:LINE:COLUMN: what is wrong",
// unknown keys refused, so that a typo in a profile or a job never passes silently.
#pragma once

#include "model/error.h"
#include "model/number_text.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvex {

// The whole of a TOML file, refused with `tooLarge` as the message once it passes `maxSize`
// bytes. Errors of the file itself carry the message alone (files/io_error.h); the caller names
// the file.
std::string readTomlFile(const std::string& path, std::size_t maxSize, const char* tooLarge);

// The deepest that tables, keys and arrays may nest in a TOML text (a dotted key of 3 parts in
// a [table] is 4 deep); the files read need less than 10.
inline constexpr int kMaxTomlDepth = 64;

// The text parsed, a syntax error thrown as Error "SOURCE:LINE:COLUMN: what toml++ says". A
// text nested deeper than kMaxTomlDepth is refused before toml++ reads it, as Error
// "SOURCE:LINE:COLUMN: tables, keys and arrays nest more than 64 deep" at the first part or
// bracket too deep.
toml::table parseToml(std::string_view text, std::string_view source);

// The text between double quotation marks.
std::string inQuotes(std::string_view text);

// Shortest text that reads back to the same double, always as a TOML float (1e20 is not the
// integer "100000000000000000000", beyond 64 bits).
std::string tomlNumber(double value);

// A TOML basic string: quotes, backslashes and control characters escaped.
std::string tomlString(std::string_view text);

// The file (SOURCE) and its line and column: the place of every error found in a TOML text,
// which reads "SOURCE:LINE:COLUMN: what is wrong".
Place tomlPlace(std::string_view source, const toml::source_position& at);

// "a string", "an integer", ...
const char* tomlTypeName(toml::node_type type);

// Letters two keys differ by, for suggesting the key a typo meant.
std::size_t editDistance(std::string_view a, std::string_view b);

// One table of a TOML file read strictly: the keys it takes are named when it is made, any other
// key is refused at once (the first in the text, with the key it probably meant), and every key
// is read through it, so a missing key, a wrong type or a bad value comes with its position.
class TomlTable {
  public:
    TomlTable(const toml::table& table, std::string prefix, std::string_view source,
              std::vector<std::string_view> keys)
        : table_(table), prefix_(std::move(prefix)), source_(source), keys_(std::move(keys)) {
        refuseUnknownKeys();
    }

    bool has(std::string_view key) const { return table_.contains(key); }

    // "heat.preheat" for the key "preheat" of [heat].
    std::string path(std::string_view key) const { return prefix_ + std::string(key); }

    std::string name(std::string_view key) const { return inQuotes(path(key)); }

    [[noreturn]] void fail(const toml::node& at, const std::string& what) const {
        throw Error(tomlPlace(source_, at.source().begin), what);
    }

    const toml::node& node(std::string_view key) const {
        const toml::node* n = table_.get(key);
        if (!n)
            throw Error(tomlPlace(source_, table_.source().begin), "missing key " + name(key));
        return *n;
    }

    const toml::table& table(std::string_view key) const {
        if (!table_.contains(key))
            throw Error(tomlPlace(source_, table_.source().begin),
                        "missing table [" + std::string(key) + "]");
        const toml::node& n = node(key);
        if (!n.is_table())
            fail(n, name(key) + " must be a table, not " + tomlTypeName(n.type()));
        return *n.as_table();
    }

    std::string text(std::string_view key) const { return textOf(node(key), name(key)); }

    std::string textOf(const toml::node& n, const std::string& what) const {
        if (!n.is_string())
            fail(n, what + " must be a string, not " + tomlTypeName(n.type()));
        return n.as_string()->get();
    }

    // A number: an integer is taken too, as people write `scale = 1`.
    double number(std::string_view key) const { return numberOf(node(key), name(key)); }

    double numberOf(const toml::node& n, const std::string& what) const {
        double value = 0;
        if (const auto* i = n.as_integer())
            value = static_cast<double>(i->get());
        else if (const auto* f = n.as_floating_point())
            value = f->get();
        else
            fail(n, what + " must be a number, not " + tomlTypeName(n.type()));
        if (!std::isfinite(value))
            fail(n, what + " must be a finite number, not " + numberText(value));
        return value;
    }

    double positive(std::string_view key) const {
        const double value = number(key);
        if (!(value > 0))
            fail(node(key), name(key) + " must be above 0, not " + numberText(value));
        return value;
    }

    double nonNegative(std::string_view key) const {
        const double value = number(key);
        if (value < 0)
            fail(node(key), name(key) + " must be 0 or more, not " + numberText(value));
        return value;
    }

    std::int64_t integer(std::string_view key) const {
        const toml::node& n = node(key);
        if (!n.is_integer())
            fail(n, name(key) + " must be an integer, not " + tomlTypeName(n.type()));
        return n.as_integer()->get();
    }

    bool boolean(std::string_view key) const {
        const toml::node& n = node(key);
        if (!n.is_boolean())
            fail(n, name(key) + " must be true or false, not " + tomlTypeName(n.type()));
        return n.as_boolean()->get();
    }

    const toml::array& array(std::string_view key) const {
        const toml::node& n = node(key);
        if (!n.is_array())
            fail(n, name(key) + " must be an array, not " + tomlTypeName(n.type()));
        return *n.as_array();
    }

    // One of `choices` (text, value), by its text.
    template <class T>
    T choice(std::string_view key,
             std::initializer_list<std::pair<std::string_view, T>> choices) const {
        const std::string value = text(key);
        std::string list;
        std::size_t i = 0;
        for (const auto& [choiceText, choiceValue] : choices) {
            if (value == choiceText)
                return choiceValue;
            list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + inQuotes(choiceText);
            ++i;
        }
        fail(node(key), name(key) + " must be " + list + ", not " + inQuotes(value));
    }

  private:
    // In the order the keys stand in the text, so the first typo is the one reported.
    void refuseUnknownKeys() const {
        const toml::key* first = nullptr;
        for (const auto& [key, value] : table_) {
            if (std::find(keys_.begin(), keys_.end(), key.str()) != keys_.end())
                continue;
            if (!first || key.source().begin < first->source().begin)
                first = &key;
        }
        if (!first)
            return;
        std::string what = "unknown key " + name(first->str());
        for (std::string_view known : keys_) {
            if (!table_.contains(known) && editDistance(first->str(), known) <= 2) {
                what += " (did you mean " + name(known) + "?)";
                break;
            }
        }
        throw Error(tomlPlace(source_, first->source().begin), what);
    }

    const toml::table& table_;
    std::string prefix_; // "heat." for the keys of [heat]; empty at the top level
    std::string_view source_;
    std::vector<std::string_view> keys_;
};

} // namespace korvex
