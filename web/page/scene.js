// The viewer's scene in WebGL 2, as the native viewer sets it up with OpenGL 1.1's
// fixed function (viewer/main.cpp, viewer/callbacks.cpp): a perspective of 60
// degrees from 3 units back, one positional light given in eye space, a white
// material with a faint red glow, lit at each vertex (Gouraud shading, as the
// fixed function lights), the texture looked up at sphere-map coordinates worked
// out from each vertex in eye space as GL_SPHERE_MAP does, and modulating the
// lit colour (GL_MODULATE). The shaders do per vertex exactly what the fixed
// function does, so the frame differs from the native one only by rasterising.

import { teapot } from './teapot.js';

export const WIDTH = 800;
export const HEIGHT = 600;
const FIELD_OF_VIEW = 60;
const NEAR = 1;
const FAR = 103;
const CAMERA_DISTANCE = 3;
const TURN_DEGREES = 2;

const LIGHT = {
  position: [-1.5, 0.8, 3.9],
  ambient: [0.2, 0.2, 0.2],
  diffuse: [1, 1, 0.4],
  specular: [1, 1, 1],
};
const MATERIAL = {
  ambient: [1, 1, 1],
  diffuse: [1, 1, 1],
  specular: [1, 1, 1],
  emission: [0.1, 0, 0],
  shininess: 20,
};

const VERTEX_SHADER = `#version 300 es
uniform mat4 projection;
uniform mat4 modelview;
uniform vec3 lightPosition;
uniform vec3 lightAmbient, lightDiffuse, lightSpecular;
uniform vec3 materialAmbient, materialDiffuse, materialSpecular, materialEmission;
uniform float shininess;
in vec3 position;
in vec3 normal;
out vec3 colour;
out vec2 sphereMap;
void main() {
  vec4 eye = modelview * vec4(position, 1.0);
  // The modelview holds turns only: it is its own inverse transpose.
  vec3 n = mat3(modelview) * normal;
  vec3 p = eye.xyz / eye.w;
  // The light: ambient, diffuse and a specular term with the viewer at infinity
  // (GL_LIGHT_MODEL_LOCAL_VIEWER is false), no attenuation, no global ambient.
  vec3 l = normalize(lightPosition - p);
  float diffuse = max(dot(n, l), 0.0);
  float specular = diffuse > 0.0 ? pow(max(dot(n, normalize(l + vec3(0.0, 0.0, 1.0))), 0.0), shininess) : 0.0;
  colour = clamp(materialEmission + lightAmbient * materialAmbient + diffuse * lightDiffuse * materialDiffuse
                 + specular * lightSpecular * materialSpecular, 0.0, 1.0);
  // GL_SPHERE_MAP: the eye-space direction to the vertex, reflected about the
  // normal, mapped into the unit square.
  vec3 u = normalize(p);
  vec3 r = u - 2.0 * n * dot(n, u);
  float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
  sphereMap = r.xy / m + 0.5;
  gl_Position = projection * eye;
}`;

const FRAGMENT_SHADER = `#version 300 es
precision highp float;
uniform sampler2D picture;
in vec3 colour;
in vec2 sphereMap;
out vec4 fragment;
void main() {
  fragment = vec4(colour * texture(picture, sphereMap).rgb, 1.0);
}`;

// Column-major 4 x 4 matrices, as OpenGL keeps them.
function multiply(a, b) {
  const out = new Float32Array(16);
  for (let c = 0; c < 4; c++) {
    for (let r = 0; r < 4; r++) {
      let sum = 0;
      for (let k = 0; k < 4; k++) sum += a[k * 4 + r] * b[c * 4 + k];
      out[c * 4 + r] = sum;
    }
  }
  return out;
}

// gluPerspective, then glTranslatef(0, 0, -3): the camera's step back.
function projection() {
  const f = 1 / Math.tan((FIELD_OF_VIEW * Math.PI) / 360);
  const aspect = WIDTH / HEIGHT;
  const perspective = new Float32Array([
    f / aspect, 0, 0, 0,
    0, f, 0, 0,
    0, 0, (FAR + NEAR) / (NEAR - FAR), -1,
    0, 0, (2 * FAR * NEAR) / (NEAR - FAR), 0,
  ]);
  const back = new Float32Array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -CAMERA_DISTANCE, 1]);
  return multiply(perspective, back);
}

// glRotatef(degrees, x, y, z) for a unit axis.
function rotation(degrees, [x, y, z]) {
  const a = (degrees * Math.PI) / 180;
  const c = Math.cos(a);
  const s = Math.sin(a);
  const t = 1 - c;
  return new Float32Array([
    x * x * t + c, y * x * t + z * s, x * z * t - y * s, 0,
    x * y * t - z * s, y * y * t + c, y * z * t + x * s, 0,
    x * z * t + y * s, y * z * t - x * s, z * z * t + c, 0,
    0, 0, 0, 1,
  ]);
}

// The arrow keys' turns, as the viewer's on_special_key makes them.
const TURNS = {
  ArrowLeft: [-TURN_DEGREES, [0, 1, 0]],
  ArrowRight: [TURN_DEGREES, [0, 1, 0]],
  ArrowUp: [-TURN_DEGREES, [1, 0, 0]],
  ArrowDown: [TURN_DEGREES, [1, 0, 0]],
};

function compile(gl, type, source) {
  const shader = gl.createShader(type);
  gl.shaderSource(shader, source);
  gl.compileShader(shader);
  if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
  return shader;
}

/** The scene on `canvas`: { setTexture, turn, draw }. Throws when WebGL 2 cannot be had. */
export function createScene(canvas) {
  canvas.width = WIDTH;
  canvas.height = HEIGHT;
  // No multisampling and an opaque frame, as the viewer's GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH window.
  const gl = canvas.getContext('webgl2', { antialias: false, alpha: false, depth: true, preserveDrawingBuffer: true });
  if (!gl) throw new Error('WebGL 2 is not available');
  const program = gl.createProgram();
  gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, VERTEX_SHADER));
  gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, FRAGMENT_SHADER));
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
  gl.useProgram(program);
  const uniform = (name) => gl.getUniformLocation(program, name);

  const shape = teapot(1);
  for (const [name, data] of [['position', shape.positions], ['normal', shape.normals]]) {
    const buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bufferData(gl.ARRAY_BUFFER, data, gl.STATIC_DRAW);
    const at = gl.getAttribLocation(program, name);
    gl.enableVertexAttribArray(at);
    gl.vertexAttribPointer(at, 3, gl.FLOAT, false, 0, 0);
  }
  const indices = gl.createBuffer();
  gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, indices);
  gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, shape.indices, gl.STATIC_DRAW);

  gl.uniformMatrix4fv(uniform('projection'), false, projection());
  gl.uniform3fv(uniform('lightPosition'), LIGHT.position);
  gl.uniform3fv(uniform('lightAmbient'), LIGHT.ambient);
  gl.uniform3fv(uniform('lightDiffuse'), LIGHT.diffuse);
  gl.uniform3fv(uniform('lightSpecular'), LIGHT.specular);
  gl.uniform3fv(uniform('materialAmbient'), MATERIAL.ambient);
  gl.uniform3fv(uniform('materialDiffuse'), MATERIAL.diffuse);
  gl.uniform3fv(uniform('materialSpecular'), MATERIAL.specular);
  gl.uniform3fv(uniform('materialEmission'), MATERIAL.emission);
  gl.uniform1f(uniform('shininess'), MATERIAL.shininess);
  gl.enable(gl.DEPTH_TEST);
  gl.viewport(0, 0, WIDTH, HEIGHT);
  gl.clearColor(0, 0, 0, 1);

  const texture = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, texture);
  let modelview = rotation(0, [0, 0, 1]);

  return {
    /** A picture of 1 (grey), 3 (RGB) or 4 (RGBA) bytes a pixel, rows bottom first, mipmapped as the viewer's. */
    setTexture(pixels, width, height, channels) {
      const format = { 1: gl.LUMINANCE, 3: gl.RGB, 4: gl.RGBA }[channels];
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
      gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
      gl.texImage2D(gl.TEXTURE_2D, 0, format, width, height, 0, format, gl.UNSIGNED_BYTE, pixels);
      gl.generateMipmap(gl.TEXTURE_2D);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR_MIPMAP_LINEAR);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.REPEAT);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.REPEAT);
    },
    /** The turn of an arrow key ('ArrowLeft', ...), on the left of the turns so far: about the screen's axes. Returns whether it was one. */
    turn(key) {
      const turn = TURNS[key];
      if (!turn) return false;
      modelview = multiply(rotation(...turn), modelview);
      return true;
    },
    draw() {
      gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
      gl.uniformMatrix4fv(uniform('modelview'), false, modelview);
      gl.drawElements(gl.TRIANGLES, shape.indices.length, gl.UNSIGNED_SHORT, 0);
    },
  };
}
