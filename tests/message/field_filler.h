// Fills every field of a message or record, through its wire list (base part first), with a
// value no other field of its level holds. The value follows the field's place among its
// level's members as the class declares them, not its place in the list, so two fields of
// one type swapped in a list change the packed bytes. Numbers count up, strings name their
// number, each record and list gets one filled entry.
#pragma once

#include "message/data.h"
#include "message/opus_data.h"
#include "message/wire_codec.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tav::test {

class field_filler
{
public:
    template <class T>
    void fill(T& object)
    {
        constexpr auto list = wire::wire_of<T>();
        using list_type = decltype(list);
        if constexpr (list_type::has_base)
            fill(static_cast<typename list_type::base&>(object));
        constexpr std::size_t count = list_type::field_count;
        if constexpr (count > 0) {
            const auto* start = reinterpret_cast<const char*>(&object);
            const std::array<std::ptrdiff_t, count> offsets = std::apply(
                [&](auto... entry) {
                    return std::array<std::ptrdiff_t, count>{
                        (reinterpret_cast<const char*>(&(object.*wire::member_of(entry))) - start)...};
                },
                list.members);
            const std::uint64_t level = next_;
            next_ += count;
            std::size_t index = 0;
            std::apply(
                [&](auto... entry) {
                    ((next_value_ = level + rank(offsets, index++), fill_value(object.*wire::member_of(entry))), ...);
                },
                list.members);
        }
    }

private:
    template <std::size_t N>
    static std::uint64_t rank(const std::array<std::ptrdiff_t, N>& offsets, std::size_t index)
    {
        std::uint64_t below = 0;
        for (const auto offset : offsets)
            below += offset < offsets[index];
        return below;
    }

    // The value of the field being filled; a record or list inside it takes its own values.
    std::uint64_t next() { return next_value_; }

    template <std::integral V>
    void fill_value(V& value)
    {
        if constexpr (std::same_as<V, bool>)
            value = true;
        else
            value = static_cast<V>(next());
    }

    void fill_value(data_status& value) { value = static_cast<data_status>(next()); }

    template <class V>
    void fill_value(std::atomic<V>& value)
    {
        value.store(static_cast<V>(next()));
    }

    void fill_value(std::string& value) { value = "field " + std::to_string(next()); }

    template <std::derived_from<data_object> R>
    void fill_value(std::shared_ptr<R>& value)
    {
        // A record that holds its own kind (a text quoting a text) is filled one level deep:
        // the inner one stays null, or filling would never end.
        if (filling_.contains(std::type_index(typeid(R))))
            return;
        value = std::make_shared<R>();
        if constexpr (wire::listed_record<R>) {
            filling_.insert(std::type_index(typeid(R)));
            fill(*value);
            filling_.erase(std::type_index(typeid(R)));
        } else {
            value->set_data("packet " + std::to_string(next()), true);
        }
    }

    template <std::derived_from<data_object> R>
    void fill_value(std::vector<std::shared_ptr<R>>& value)
    {
        value.resize(1);
        fill_value(value.front());
    }

    template <class A, class B>
    void fill_value(std::pair<A, B>& value)
    {
        fill_value(value.first);
        fill_value(value.second);
    }

    template <class K, class V>
    void fill_value(std::map<K, V>& value)
    {
        K key{};
        V entry{};
        fill_value(key);
        fill_value(entry);
        value = {{std::move(key), std::move(entry)}};
    }

    void fill_value(std::set<std::string>& value) { value = {"entry " + std::to_string(next())}; }

    // The stored notifications a ping response carries are whole messages of other classes,
    // covered on their own rows.
    void fill_value(std::vector<std::shared_ptr<data>>&) {}

    std::uint64_t next_ = 1;
    std::uint64_t next_value_ = 0;
    // The record kinds being filled.
    std::set<std::type_index> filling_;
};

// A new object of T with every field filled.
template <class T>
std::shared_ptr<T> filled()
{
    auto object = std::make_shared<T>();
    field_filler().fill(*object);
    return object;
}

} // namespace tav::test
