// The keyboard: waiting for one key.
#pragma once

int getch();  // waits for one key without echo; a key pressed while drawing returns at once
