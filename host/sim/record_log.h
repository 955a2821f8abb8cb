// A log of an endless stream of records that keeps only the newest ones: a
// ring of a fixed number of slots, allocated once, so recording allocates
// nothing and memory stays flat however long the panel runs. Records are
// addressed by their position in the whole stream (0 for the first ever
// recorded); positions from first() to size() are held.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace panelhost {

template <typename T>
class RecordLog {
 public:
  using value_type = T;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    const_iterator(const RecordLog* log, std::size_t at) : log_(log), at_(at) {}
    const T& operator*() const { return (*log_)[at_]; }
    const T* operator->() const { return &(*log_)[at_]; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }

   private:
    const RecordLog* log_ = nullptr;
    std::size_t at_ = 0;
  };
  using iterator = const_iterator;

  // Room for `capacity` records, rounded up to a power of two.
  explicit RecordLog(std::size_t capacity)
      : slots_(std::bit_ceil(std::max<std::size_t>(capacity, 1))) {}

  // Records one more, replacing the oldest when the log is full; returns its
  // position.
  std::size_t push_back(T record) {
    slots_[count_ & (slots_.size() - 1)] = std::move(record);
    return count_++;
  }

  // Records ever recorded; the position the next one gets.
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::size_t capacity() const { return slots_.size(); }
  // The oldest position still held.
  std::size_t first() const { return count_ - std::min(count_, slots_.size()); }
  bool holds(std::size_t at) const { return at >= first() && at < count_; }

  // The record at a position that holds(); positions are not checked.
  const T& operator[](std::size_t at) const { return slots_[at & (slots_.size() - 1)]; }
  const T& front() const { return (*this)[first()]; }
  const T& back() const { return (*this)[count_ - 1]; }
  const_iterator begin() const { return {this, first()}; }
  const_iterator end() const { return {this, count_}; }

  // The records held, oldest first, compared with a list.
  friend bool operator==(const RecordLog& log, const std::vector<T>& list) {
    return log.count_ - log.first() == list.size() &&
           std::equal(list.begin(), list.end(), log.begin());
  }

 private:
  std::vector<T> slots_;
  std::size_t count_ = 0;
};

}  // namespace panelhost
