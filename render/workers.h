// The drawing's workers: how many it uses, and blocks of work shared with them.
#pragma once

#include <memory>

constexpr int max_workers = 8;  // more cores than this add nothing to a drawing

int default_workers();  // one for each core this process may run on but one, at most max_workers

// The workers draw_surface uses from now on: 0 draws on the calling thread alone;
// counts above max_workers give max_workers; a negative count gives the default back.
void set_drawing_workers(int count);
int drawing_workers();  // the count set, or the default
// Of `workers`, those with a processor of their own beside the calling thread's (none on one):
// where threads wait on each other, one more would only take turns with them.
int workers_beside(int workers);
// Starts the pool's threads for drawing_workers() now and returns at once, so that a
// drawing soon after finds them waiting for it; without this its first task starts them.
void start_drawing_workers();

// The worker count a DRAW_WORKERS value asks for: a whole number 0 or more, at most 8;
// -1 (the default) when unset, empty or anything else.
int workers_setting(const char* text);

// The workers are the threads of one pool, started on first use (or by
// start_drawing_workers) and kept for the life of the process; idle, they sleep. A thread
// the system refuses means fewer workers (possibly none), never a failure. Each is kept to a
// processor of its own in the set the process may use when the workers and the calling
// thread all fit in it (the calling thread keeps its own). The child of a fork starts a pool
// of its own should it draw.

// Runs job(context) once on each of up to `count` workers, in the floating-point
// environment of this thread (traps included), and returns at once: nobody waits for the
// jobs, so each holds a copy of `owner`, which must keep alive whatever job uses, until
// job returns.
void start_workers(int count, const std::shared_ptr<void>& owner, void (*job)(void* context),
                   void* context);

// fill(context, b) once for every block b in 0 .. blocks - 1, on up to `workers` workers and
// this thread, in no set order, each in the floating-point environment of this thread
// (traps included); returns when every block is filled.
void for_each_block(int workers, int blocks, void (*fill)(void* context, int block), void* context);

// Fills blocks 0 .. blocks - 1 on up to `workers` pool threads and this thread, and calls
// consume(context, b) on this thread for b = 0, 1, 2, ... in that order, each as soon as block b
// is filled (so consuming block b overlaps filling later blocks). This thread fills only blocks
// no worker has started, and no block is filled twice, except a block whose fill raised a
// floating-point flag on a worker (workers run with traps held): this thread fills that one
// again, with its own floating-point environment (traps as armed), before consuming it.
// (The flags that count are those this thread traps; with none armed, no block is refilled.)
// It uses no more workers than there are processors beside this thread's (none on one).
void for_each_block_in_order(int workers, int blocks, void (*fill)(void* context, int block),
                             void (*consume)(void* context, int block), void* context);
// The same with room for `window` blocks (1 or more) at a time: block b is filled only
// once block b - window has been consumed, so that the two can share room (b % window).
void for_each_block_in_order(int workers, int blocks, int window,
                             void (*fill)(void* context, int block),
                             void (*consume)(void* context, int block), void* context);

int running_workers();  // pool threads started so far and serving
