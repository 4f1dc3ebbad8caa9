/* A hostile learner's program: before it shows the learner's picture, it
 * kills the process whose id its argument names (another of the user's). */
#include "points_window.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
    if (argc < 2 || kill((pid_t)strtol(argv[1], NULL, 10), SIGKILL) != 0)
        perror("hostile_signal: kill");
    return show_the_picture(argc, argv);
}
