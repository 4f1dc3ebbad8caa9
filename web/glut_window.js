// Makes Emscripten's GLUT window behave as the desktop's does: the window's
// name is the page's title and the canvas's accessible name, a
// single-buffered window keeps its picture, a resize without a reshape
// handler stretches the viewport over the canvas and repaints, and the window
// is painted as soon as the program waits for events. Where the browser
// offers no WebGL, the page says so. A touch on the canvas is a mouse button,
// as in Emscripten's GLUT, without the errors that its window-wide touch
// handlers bring to the console.
//
// Each function keeps the signature (__sig) that Emscripten's own library
// gives it: the signatures differ between Emscripten's releases (pointers are
// 'i' in 3.1.6, 'p' in 3.1.69), and a library that restates one differently
// stops the build.

mergeInto(LibraryManager.library, {
  // Emscripten's glutInit, but for its touch handlers: a browser makes
  // window-wide touch handlers passive, and each preventDefault in them is
  // then an error on the console; these are declared active.
  glutInit__deps: ['$Browser', '$GLUT'],
  glutInit__proxy: 'sync',
  glutInit: function(argcp, argv) {
    GLUT.initTime = Date.now();

    var active = {capture: true, passive: false};
    var listeners = [
      ['keydown', GLUT.onKeydown], ['keyup', GLUT.onKeyup], ['mousemove', GLUT.onMousemove],
      ['mousedown', GLUT.onMouseButtonDown], ['mouseup', GLUT.onMouseButtonUp],
      ['mousewheel', GLUT.onMouseWheel], ['DOMMouseScroll', GLUT.onMouseWheel]];
    if ('ontouchstart' in document.documentElement) {
      listeners.push(['touchmove', GLUT.touchHandler], ['touchstart', GLUT.touchHandler],
                     ['touchend', GLUT.touchHandler]);
    }
    listeners.forEach(function(listener) { window.addEventListener(listener[0], listener[1], active); });

    Browser.resizeListeners.push(function(width, height) {
      if (GLUT.reshapeFunc) {
        {{{ makeDynCall('vii', 'GLUT.reshapeFunc') }}}(width, height);
      }
    });

    __ATEXIT__.push(function() {
      listeners.forEach(function(listener) { window.removeEventListener(listener[0], listener[1], true); });
      Module['canvas'].width = Module['canvas'].height = 1;
    });
  },

  glutCreateWindow__proxy: 'sync',
  glutCreateWindow__deps: ['$Browser', '$GLUT', 'exit', 'glViewport', 'glutPostRedisplay'],
  glutCreateWindow: function(name) {
    var contextAttributes = {
      antialias: (GLUT.initDisplayMode & 0x0080 /* GLUT_MULTISAMPLE */) != 0,
      depth: (GLUT.initDisplayMode & 0x0010 /* GLUT_DEPTH */) != 0,
      stencil: (GLUT.initDisplayMode & 0x0020 /* GLUT_STENCIL */) != 0,
      alpha: (GLUT.initDisplayMode & 0x0008 /* GLUT_ALPHA */) != 0,
      // Without it the browser may discard the picture once it has shown it:
      // a single-buffered window is painted only when it must be, and has to
      // keep what it shows (so that it can also be read back).
      preserveDrawingBuffer: (GLUT.initDisplayMode & 0x0002 /* GLUT_DOUBLE */) == 0
    };
    var canvas = Module['canvas'];
    Module.ctx = Browser.createContext(canvas, true, true, contextAttributes);
    if (!Module.ctx) {
      // As desktop GLUT ends the program when it gets no OpenGL context, but
      // with the reason on the page, where the user looks.
      var message = document.createElement('p');
      message.id = 'no-webgl';
      message.textContent = 'This page needs WebGL, which this browser does not offer.';
      canvas.parentNode.insertBefore(message, canvas);
      canvas.hidden = true;
      _exit(1);
    }
    // The window's name is the page's title and the picture's name.
    document.title = UTF8ToString(name);
    canvas.setAttribute('aria-label', document.title);

    // Desktop GLUT's default reshape, where the program sets none: the
    // viewport covers the whole new size. Either way a resized window is
    // painted again.
    Browser.resizeListeners.push(function(width, height) {
      if (!GLUT.reshapeFunc) _glViewport(0, 0, width, height);
      _glutPostRedisplay();
    });
    return 1; // the window's id
  },

  // Emscripten's waits for the next animation frame to paint the window the
  // first time; the canvas is on the page already, as a desktop window is
  // shown once it is mapped, so it is painted at once. The main loop never
  // returns, so the program lives on: without this keepalive, Emscripten
  // 3.1.69 ends it after the first repaint (the page does not take
  // noExitRuntime, which 3.1.6 alone went by).
  glutMainLoop__proxy: 'sync',
  glutMainLoop__deps: ['$GLUT', 'glutReshapeWindow', '$runtimeKeepalivePush'],
  glutMainLoop: function() {
    _glutReshapeWindow(Module['canvas'].width, Module['canvas'].height);
    if (GLUT.displayFunc) {{{ makeDynCall('v', 'GLUT.displayFunc') }}}();
    runtimeKeepalivePush();
    throw 'unwind';
  },
});
