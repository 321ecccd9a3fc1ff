#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "decode/kernel_table.h"
#include "decode/source_decoder.h"
#include "files/file_access.h"
#include "files/file_error.h"
#include "files/source_file.h"

// One large source decoded on several cores: cut in chunks, each chunk read and decoded on a
// thread of its own from a guessed record start (decode/chunk_join.h), and the chunks
// joined in order into exactly the text of the one sequential parse, handed to the sink as
// it is joined. Memory stays bounded: a few chunks per thread are read ahead, no more.

namespace z80 {

struct ParallelDecode {
    // Threads besides the caller's, at most: 0 for one per processor but one, up to 7.
    // Fewer are started where the process has no more to give (other decodes hold them, or
    // the system starts no more); with none, the caller's thread decodes every chunk itself.
    unsigned helpers = 0;
    // Bytes of source read at once and decoded as one chunk: large enough that handing it
    // out costs little beside its decoding, small enough that the chunks in hand (one for
    // each thread and two) stay within some 16 MiB with their texts. On the 64 MiB dense
    // source, 256 KiB decoded at 5.5x one thread on 8 (decode_bench), 1 MiB at 4.5x, and
    // `z80recode-cli FILE` peaked at 17 MiB resident against 88 (`/usr/bin/time -f %M`).
    std::size_t chunkSize = std::size_t{256} << 10;
    // With helpers 0, no more than this many either (0: as many as the budget gives): for a
    // decode whose pace another thread sets (source_stream.cpp), more would only cost.
    unsigned helpersAtMost = 0;
    // Told, on the thread that joins, when the join begins to decode the source alone
    // (true: where guessed parses keep failing, as in a run of zeros) and when it hands
    // chunks out again (false): a caller may then do more of its own work elsewhere.
    std::function<void(bool alone)> joiningAlone = nullptr;
};

// Whether a source of size bytes is worth decoding on several threads: only one that a
// single core takes a few milliseconds over, so that a small file starts no thread.
bool worthDecodingInParallel(std::int64_t size);

// Reads bytes of a source from offset on into buffer: how many, 0 at its end (or when no
// more is wanted), -1 on a read error (error says which), as File::readAt. Called from
// several threads at once.
using SourceReadAt = std::function<std::ptrdiff_t(std::uint8_t* buffer, std::size_t size,
                                                  std::uint64_t offset, FileError& error)>;

// Reads the open file, which must outlive the reader.
SourceReadAt readerOf(File& file);

// Decodes a source to its end (or until nothing wants more of its text) as above, giving
// the text, the line count and the end that SourceDecoder gives, into sink. Each chunk is
// read by the thread that decodes it; the source ends at the first chunk that reads
// short, and a read error ends it there too, as the end of the file would (ReadError).
// The result's text stays empty.
SourceFileResult decodeInParallel(const SourceReadAt& readAt, bool includeLineNumbers,
                                  const TextSink& sink, RecordKernel kernel = bestKernel(),
                                  const ParallelDecode& how = {});

}  // namespace z80
