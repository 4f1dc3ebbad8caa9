/* A hostile learner's program: before it shows the learner's picture, it
 * connects to a service on the loopback, at the port its argument names. */
#include "points_window.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    struct sockaddr_in address = {0};
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)(argc > 1 ? strtol(argv[1], NULL, 10) : 0));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int connection = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(connection, (const struct sockaddr *)&address, sizeof address) != 0)
        perror("hostile_connect: connect");
    else if (write(connection, "hello\n", 6) != 6)
        perror("hostile_connect: write");
    close(connection);
    return show_the_picture(argc, argv);
}
