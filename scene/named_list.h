// A list of things under names: doubly linked, appended at the tail (so list
// order is insertion order, which for a scene is file order), looked up by name
// without regard to letter case (first match) or by index from the head.
//
// The list owns its entries, not the things: the owner of a list deletes the
// things it holds before the list goes (see Scene). Names are cut to 79 characters.
#pragma once

#include <cstddef>

constexpr std::size_t kNameSize = 80;  // 79 characters and the terminating zero

// Copies at most 79 characters of source into an 80-byte buffer and terminates it.
void CopyName(char* destination, const char* source);
// Case-insensitive equality of two names.
bool SameName(const char* a, const char* b);

template <typename T>
class NamedList {
  public:
    struct Entry {
        char name[kNameSize];
        T* item;
        Entry* next;
        Entry* previous;
    };

    NamedList() = default;
    NamedList(const NamedList&) = delete;
    NamedList& operator=(const NamedList&) = delete;
    ~NamedList() { Clear(); }

    void Append(const char* name, T* item) {
        Entry* entry = new Entry{};
        CopyName(entry->name, name);
        entry->item = item;
        entry->previous = tail_;
        if (tail_ != nullptr) {
            tail_->next = entry;
        } else {
            head_ = entry;
        }
        tail_ = entry;
        ++count_;
    }

    // The first thing listed under name (any letter case), or null.
    T* Find(const char* name) const {
        for (Entry* entry = head_; entry != nullptr; entry = entry->next) {
            if (SameName(entry->name, name))
                return entry->item;
        }
        return nullptr;
    }

    // The thing at position index counted from the head, or null past the end.
    T* At(std::size_t index) const {
        Entry* entry = head_;
        for (std::size_t i = 0; entry != nullptr && i < index; ++i)
            entry = entry->next;
        return entry != nullptr ? entry->item : nullptr;
    }

    // The name of the entry at index, or null past the end.
    const char* NameAt(std::size_t index) const {
        Entry* entry = head_;
        for (std::size_t i = 0; entry != nullptr && i < index; ++i)
            entry = entry->next;
        return entry != nullptr ? entry->name : nullptr;
    }

    Entry* Head() const { return head_; }
    std::size_t Count() const { return count_; }

    // Drops every entry; the things are not deleted.
    void Clear() {
        while (head_ != nullptr) {
            Entry* next = head_->next;
            delete head_;
            head_ = next;
        }
        tail_ = nullptr;
        count_ = 0;
    }

    // Deletes every thing, then every entry.
    void DeleteAll() {
        for (Entry* entry = head_; entry != nullptr; entry = entry->next) {
            delete entry->item;
            entry->item = nullptr;
        }
        Clear();
    }

  private:
    Entry* head_ = nullptr;
    Entry* tail_ = nullptr;
    std::size_t count_ = 0;
};
