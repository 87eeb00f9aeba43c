// A stable sort for the few elements the image library orders (sixteen colours, the kinds a
// file may be): an insertion sort, whose code is a small part of std::stable_sort's merges.
#pragma once

#include <iterator>
#include <utility>

namespace korvanel::image {

// Sorts [first, last) by `less`, keeping equal elements in their order.
template <class Iterator, class Less>
void StableSortFew(Iterator first, Iterator last, Less less) {
  if (first == last) return;
  for (Iterator next = std::next(first); next != last; ++next) {
    auto moving = std::move(*next);
    Iterator hole = next;
    for (; hole != first && less(moving, *std::prev(hole)); --hole)
      *hole = std::move(*std::prev(hole));
    *hole = std::move(moving);
  }
}

}  // namespace korvanel::image
