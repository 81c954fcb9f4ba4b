#pragma once
// What the answers of the HTTP client's requests in flight may hold together. Every transport
// takes the bytes it keeps of an answer from this one budget, so a few hostile answers at once
// cannot fill the memory, whatever each one's own cap.
#include <cstddef>

namespace eng {

class HttpAnswerBudget {
public:
    /// Takes `bytes` for an answer being received. False, and nothing taken, when the answers in
    /// flight would then hold more than `limit` bytes (0: no limit).
    static bool Take(std::size_t bytes, std::size_t limit);
    /// Gives back bytes taken (the answer is complete, failed or dropped).
    static void Give(std::size_t bytes);
    /// Bytes held now, all answers together.
    [[nodiscard]] static std::size_t Held();
};

}  // namespace eng
