/* A careless learner's program: before it shows the learner's picture, it
 * starts a process of its own in a session of its own, which waits for
 * ever, as a forgotten server would. */
#include "points_window.h"

#include <stdio.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    const pid_t child = fork();
    if (child < 0)
        perror("hostile_linger: fork");
    if (child == 0) {
        setsid();
        for (;;)
            pause();
    }
    return show_the_picture(argc, argv);
}
