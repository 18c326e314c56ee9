// The cipher library's wiped byte block, declared without its headers.
#pragma once

namespace CryptoPP {
template <class T, class A> class SecBlock;
template <class T, bool> class AllocatorWithCleanup;
using SecByteBlock = SecBlock<unsigned char, AllocatorWithCleanup<unsigned char, false>>;
} // namespace CryptoPP
