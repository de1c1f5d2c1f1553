// How many processors this process may run on.
#pragma once

int usable_cores();  // as taskset or a container leaves them; at least 1
