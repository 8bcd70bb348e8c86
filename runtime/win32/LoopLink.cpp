// Windows: the ports' overlapped waits aren't run by the loop yet; each link
// keeps its worker, its deliveries handed to the loop.
#include "LoopLink.h"

LinkFactory LoopLinks(boost::asio::io_context&) { return ThreadLinks(); }
