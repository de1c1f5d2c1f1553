// The floating-horizon renderer, with the coming curves located on worker threads.
#include "render.h"

#include <atomic>
#include <cfenv>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "gfx/graphics.h"
#include "view/view.h"
#include "workers.h"

namespace {

constexpr std::int16_t horizon_none_above = 9999;   // upper horizon of a column nothing reached
constexpr std::int16_t horizon_none_below = -9999;  // lower horizon of a column nothing reached

struct Horizons {
    std::int16_t upper[max_columns];  // smallest row plotted in this column; 9999: none yet
    std::int16_t lower[max_columns];  // largest row plotted in this column; -9999: none yet
    int last;                         // largest column in use
};

struct Surface {
    coord_fn fx, fy, fz;
    int top_colour, bottom_colour;
};

// Plots the surface point at (u, v) afresh: coordinates z, y, x evaluated in that order.
void plot_sample(const Surface& s, float u, float v, int colour)
{
    const float z = float(s.fz(u, v));
    const float y = float(s.fy(u, v));
    const float x = float(s.fx(u, v));
    plot_point(x, y, z, colour);
}

// The horizon tests for one located point; a point drawn is plotted afresh.
void test_point(const Surface& s, Horizons& hz, float u, float v, Pixel p)
{
    if (p.column < 0 || p.column > hz.last) return;  // off the screen: neither drawn nor recorded
    if (hz.upper[p.column] > p.row) {
        hz.upper[p.column] = p.row;
        plot_sample(s, u, v, s.top_colour);
    }
    if (hz.lower[p.column] < p.row) {
        hz.lower[p.column] = p.row;
        plot_sample(s, u, v, s.bottom_colour);
    }
}

// The u of each curve in drawing order: umax, then down by (umax - umin) / curve_count
// while above umin, then exactly umin. Each step is taken when the next curve is asked for.
class Curves {
public:
    Curves(float umin, float umax) : umin_(umin), umax_(umax) {}

    bool next(float& u)  // false once the curve at umin has been given
    {
        if (state_ == State::before) {
            u_ = umax_;
            state_ = State::stepping;
        } else if (state_ == State::stepping) {
            u_ = float(double(u_) - (double(umax_) - umin_) / view_state.curve_count);
        } else {
            return false;
        }
        if (!(u_ > umin_)) {
            u_ = umin_;  // the last curve lies exactly at umin
            state_ = State::closing;
        }
        u = u_;
        return true;
    }

private:
    enum class State { before, stepping, closing };
    float umin_, umax_;
    float u_ = 0.0f;
    State state_ = State::before;
};

constexpr int batch_size = 64;  // points of a curve located together
constexpr std::int64_t piece_size =
    std::int64_t{64} * batch_size;  // most points of one worker's job

// The points of every curve: v steps from vmin while below vmax, then exactly vmax. Every
// curve visits the same v, so they are counted once; a curve is cut into pieces of
// piece_size points (the last may be shorter), each started from its first v.
struct CurvePoints {
    float vmax = 0.0f, step = 0.0f;
    std::int64_t count = 0;      // points of a curve, the one at vmax included
    std::vector<float> piece_v;  // v of each piece's first point
    int pieces() const { return int(piece_v.size()); }
    std::int64_t first(int piece) const { return piece * piece_size; }
    std::int64_t end(int piece) const { return std::min(count, first(piece) + piece_size); }
};

CurvePoints count_points(float vmin, float vmax)
{
    CurvePoints p;
    p.vmax = vmax;
    p.step = view_state.sample_step;
    for (float v = vmin; v < vmax; v = v + p.step) {
        if (p.count % piece_size == 0) p.piece_v.push_back(v);
        ++p.count;
    }
    if (p.count % piece_size == 0) p.piece_v.push_back(vmax);
    ++p.count;
    return p;
}

// Walks the v of one piece, a batch at a time.
class PieceWalk {
public:
    PieceWalk(const CurvePoints& p, int piece)
        : p_(p), v_(p.piece_v[piece]), next_(p.first(piece)), end_(p.end(piece))
    {}

    int next_batch(float* v)  // fills v with the next points' v; their number, 0 at the end
    {
        int n = 0;
        for (; n < batch_size && next_ < end_; ++n, ++next_) {
            if (next_ == p_.count - 1) {
                v[n] = p_.vmax;
            } else {
                v[n] = v_;
                v_ = v_ + p_.step;
            }
        }
        return n;
    }

private:
    const CurvePoints& p_;
    float v_;
    std::int64_t next_, end_;
};

// Where n points of the curve at u land: coordinates z, y, x, then the pixels.
void locate_batch(const Surface& s, float u, int n, const float* v, Pixel* at)
{
    float x[batch_size], y[batch_size], z[batch_size];
    for (int i = 0; i < n; ++i) {
        z[i] = float(s.fz(u, v[i]));
        y[i] = float(s.fy(u, v[i]));
        x[i] = float(s.fx(u, v[i]));
    }
    locate_points(n, x, y, z, at);
}

// One piece of the curve at u drawn here: each batch located, then its horizon tests.
void draw_piece(const Surface& s, Horizons& hz, const CurvePoints& p, float u, int piece)
{
    PieceWalk walk(p, piece);
    float v[batch_size];
    Pixel at[batch_size];
    for (int n; (n = walk.next_batch(v)) > 0;) {
        locate_batch(s, u, n, v, at);
        for (int i = 0; i < n; ++i) test_point(s, hz, u, v[i], at[i]);
    }
}

// Today's order on the calling thread alone: each curve, piece after piece.
void draw_here(const Surface& s, Horizons& hz, const CurvePoints& p, float umin, float umax)
{
    Curves curves(umin, umax);
    for (float u; curves.next(u);)
        for (int k = 0; k < p.pieces(); ++k) draw_piece(s, hz, p, u, k);
}

// The ring of jobs between the drawing thread and its workers. A job is one piece of a
// curve; job j is placed in place j % places, in a slot of its own. The drawing thread
// writes the jobs in order, each once the job before it in its place has been drawn, and
// draws them in order; a worker, or the drawing thread while it would otherwise wait,
// takes the first job written and not yet taken, and locates its points in its slot.
// Each worker has a slot more than there are places, so that a worker late with a job the
// drawing thread has meanwhile drawn itself keeps its slot without holding up the ring.
using JobTag = std::uint32_t;         // a job's number modulo 2^32, as a slot holds it
constexpr JobTag never = ~JobTag(0);  // given no job yet
constexpr int spare_places = 2;       // jobs written ahead beyond one for each worker
constexpr std::int64_t no_end = std::numeric_limits<std::int64_t>::max();

struct alignas(64) Slot {
    std::atomic<JobTag> done;  // the job whose points here are located
    JobTag given = never;      // the job last given this slot; free again once done with it
    bool placed = false;       // holds a job not drawn yet
    float u = 0.0f;            // the job's curve
    int piece = 0;             // which of its pieces
    bool faulted = false;      // a fault the drawing thread traps was held off meanwhile
    float* v = nullptr;        // each point's v
    Pixel* at = nullptr;       // where each point lands
};

struct Ring {
    const Surface s;
    const CurvePoints p;
    std::vector<Slot> slots;
    std::vector<std::atomic<Slot*>> places;
    std::vector<float> v;  // room for every slot's points
    std::vector<Pixel> at;
    int trapped = 0;                                   // the faults the drawing thread traps
    alignas(64) std::atomic<std::int64_t> written{0};  // jobs written so far
    std::atomic<std::int64_t> jobs{no_end};            // jobs in all, once the last is written
    std::atomic<JobTag> writes{0};                     // moves with written; workers sleep on it
    alignas(64) std::atomic<std::int64_t> taken{0};    // the first job nobody has taken
    std::atomic<int> idle{0};                          // workers waiting for a job
    std::atomic<int> locating{0};                      // threads in a job, or about to take one

    Ring(const Surface& surface, CurvePoints points, int workers)
        : s(surface),
          p(std::move(points)),
          slots(std::size_t(2 * workers + spare_places)),
          places(std::size_t(workers + spare_places)),
          v(slots.size() * std::size_t(std::min(p.count, piece_size))),
          at(v.size())
    {
        const std::size_t room = v.size() / slots.size();
        for (std::size_t i = 0; i < slots.size(); ++i) {
            slots[i].done.store(slots[i].given, std::memory_order_relaxed);  // free
            slots[i].v = &v[i * room];
            slots[i].at = &at[i * room];
        }
    }
    std::int64_t size() const { return std::int64_t(places.size()); }  // jobs written ahead
    std::atomic<Slot*>& place(std::int64_t job) { return places[std::size_t(job % size())]; }
    Slot& slot(std::int64_t job) { return *place(job).load(std::memory_order_relaxed); }

    Slot* free_slot()  // one that is neither placed nor still being filled; nullptr: none
    {
        for (Slot& slot : slots)
            if (!slot.placed && slot.done.load(std::memory_order_acquire) == slot.given)
                return &slot;
        return nullptr;
    }
};

// A short wait of the processor's, between polls.
inline void pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

constexpr int polls_before_sleeping = 2048;  // an idle worker's, about a piece's time

// Takes the first job written and not yet taken and locates its points, with the traps
// held: a fault the drawing thread would trap is only marked, and that thread draws the
// piece again itself, so that the fault ends the program there, as without workers.
enum class Took { job, none, end };  // a job located; none written yet; all are done
Took locate_next(Ring& r)
{
    std::int64_t job = r.taken.load(std::memory_order_acquire);
    if (job >= r.jobs.load(std::memory_order_acquire)) return Took::end;
    if (job >= r.written.load(std::memory_order_acquire)) return Took::none;
    r.locating.fetch_add(1, std::memory_order_acq_rel);  // before the job is ours: see finish
    if (!r.taken.compare_exchange_strong(job, job + 1, std::memory_order_acq_rel)) {
        r.locating.fetch_sub(1, std::memory_order_release);
        return Took::job;
    }
    Slot& slot = r.slot(job);
    std::fenv_t before;
    std::feholdexcept(&before);
    PieceWalk walk(r.p, slot.piece);
    float* v = slot.v;
    Pixel* at = slot.at;
    for (int n; (n = walk.next_batch(v)) > 0; v += n, at += n) locate_batch(r.s, slot.u, n, v, at);
    slot.faulted = std::fetestexcept(r.trapped) != 0;
    std::fesetenv(&before);
    slot.done.store(JobTag(job), std::memory_order_release);
    r.locating.fetch_sub(1, std::memory_order_release);
    return Took::job;
}

// A worker: locates jobs until it reaches the end; while none is written, it polls, then
// sleeps, counted as idle.
void locate_jobs(void* context)
{
    Ring& r = *static_cast<Ring*>(context);
    bool idle = false;
    for (int polls = 0;;) {
        const JobTag seen = r.writes.load(std::memory_order_acquire);
        const Took took = locate_next(r);
        if (took == Took::end) break;
        if (took == Took::job) {
            polls = 0;
            if (idle) r.idle.fetch_sub(1, std::memory_order_relaxed);
            idle = false;
            continue;
        }
        if (!idle) r.idle.fetch_add(1, std::memory_order_relaxed);
        idle = true;
        if (++polls < polls_before_sleeping) {
            pause();
        } else {
            r.writes.wait(seen, std::memory_order_acquire);
        }
    }
    if (idle) r.idle.fetch_sub(1, std::memory_order_relaxed);
}

// The jobs in drawing order, each curve's pieces in turn, then the end.
class Jobs {
public:
    Jobs(const CurvePoints& p, float umin, float umax) : curves_(umin, umax), pieces_(p.pieces()) {}

    // Writes jobs up to `drawn` + places, each once the job before it in its place is drawn
    // and a slot is free; true when job `drawn`, or the end, is written.
    bool write_ahead(Ring& r, std::int64_t drawn)
    {
        for (;;) {
            const std::int64_t job = r.written.load(std::memory_order_relaxed);
            if (finished_ || job == drawn + r.size()) return true;
            if (!write(r, job)) return job > drawn;
        }
    }

private:
    bool write(Ring& r, std::int64_t job)  // the next job, or the end; false: no slot free
    {
        if (piece_ == pieces_) {
            if (!curves_.next(u_)) {
                finished_ = true;
                r.jobs.store(job, std::memory_order_release);
                r.writes.fetch_add(1, std::memory_order_release);
                r.writes.notify_all();  // every worker stops there
                return true;
            }
            piece_ = 0;
        }
        if (job >= r.size()) r.slot(job).placed = false;  // drawn: the job size() before
        Slot* slot = r.free_slot();
        if (!slot) return false;  // the next curve's u is kept for the next try
        slot->placed = true;
        slot->given = JobTag(job);
        slot->u = u_;
        slot->piece = piece_++;
        r.place(job).store(slot, std::memory_order_relaxed);
        r.written.store(job + 1, std::memory_order_release);
        r.writes.fetch_add(1, std::memory_order_release);
        r.writes.notify_one();
        return true;
    }

    Curves curves_;
    int pieces_;
    int piece_ = pieces_;  // pieces of the curve at u_ written; pieces_: the next curve's turn
    float u_ = 0.0f;
    bool finished_ = false;
};

// Waits until job j is located in its slot, meanwhile locating job j itself when nobody
// has taken it, and later ones when every worker is busy. False when a worker has had job
// j for so long that it has most likely lost its processor: the caller then draws it
// itself.
bool located(Ring& r, Slot& slot, std::int64_t j)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto late = std::chrono::microseconds(500);  // some pieces' time
    constexpr int polls_per_look = 256;                    // at the clock
    Clock::time_point since{};
    for (int polls = 0;; ++polls) {
        if (slot.done.load(std::memory_order_acquire) == JobTag(j)) return true;
        const bool help = r.taken.load(std::memory_order_relaxed) == j ||
                          r.idle.load(std::memory_order_relaxed) == 0;
        if (help && locate_next(r) == Took::job) {
            polls = -1;
            continue;
        }
        if (polls % polls_per_look == 0) {
            const Clock::time_point now = Clock::now();
            if (polls == 0) since = now;
            if (now - since > late) return false;
        }
        pause();
    }
}

// The drawing thread with `workers` helpers: the same tests and plots in the same order as
// draw_here. The workers share the ring and end by themselves once they find the end;
// only a worker still locating a job keeps the drawing from returning, since it reads the
// view and calls the coordinate functions.
void draw_with_workers(const Surface& s, Horizons& hz, CurvePoints points, float umin, float umax,
                       int workers)
{
    const auto shared = std::make_shared<Ring>(s, std::move(points), workers);
    Ring& r = *shared;
    const CurvePoints& p = r.p;
    r.trapped = fegetexcept() & (FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    Jobs jobs(p, umin, umax);
    jobs.write_ahead(r, 0);
    start_workers(workers, shared, locate_jobs, &r);
    for (std::int64_t j = 0;; ++j) {
        while (!jobs.write_ahead(r, j)) pause();  // every free slot is held by a late worker
        if (j == r.jobs.load(std::memory_order_relaxed)) break;
        Slot& slot = r.slot(j);
        if (!located(r, slot, j) || slot.faulted) {
            draw_piece(s, hz, p, slot.u, slot.piece);  // here, where a fault traps
        } else {
            const std::int64_t n = p.end(slot.piece) - p.first(slot.piece);
            for (std::int64_t i = 0; i < n; ++i) test_point(s, hz, slot.u, slot.v[i], slot.at[i]);
        }
    }
    while (r.locating.load(std::memory_order_acquire) != 0) pause();
}

}  // namespace

void draw_surface(coord_fn fx, coord_fn fy, coord_fn fz, float umin, float umax, float vmin,
                  float vmax, int top_colour, int bottom_colour)
{
    const Surface s{fx, fy, fz, top_colour, bottom_colour};
    Horizons hz;
    hz.last = getmaxx();
    for (int i = 0; i <= hz.last; ++i) {
        hz.upper[i] = horizon_none_above;
        hz.lower[i] = horizon_none_below;
    }
    CurvePoints points = count_points(vmin, vmax);
    const int workers = drawing_workers();
    if (workers == 0) {
        draw_here(s, hz, points, umin, umax);
    } else {
        draw_with_workers(s, hz, std::move(points), umin, umax, workers);
    }
}
