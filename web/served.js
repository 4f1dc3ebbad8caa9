// The split page (served/) loads its WebAssembly from beside it, which a
// browser allows over HTTP but not from file://. Opened from a file, the page
// says so, and loads nothing.
if (location.protocol == 'file:') {
  var canvas = Module['canvas'];
  var message = document.createElement('p');
  message.id = 'needs-server';
  message.textContent = 'This copy of the page runs only from a web server; ' +
      'threepoints.html, the single-file page, opens from a file too.';
  canvas.parentNode.insertBefore(message, canvas);
  canvas.hidden = true;
  // Emscripten's hook for a page that hands it the module itself: none is
  // handed over, so nothing is fetched and the program never starts.
  Module['instantiateWasm'] = function() { return {}; };
}
