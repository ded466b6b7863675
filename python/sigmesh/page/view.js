'use strict';

// The page of python3 -m sigmesh.view. The server holds the meshes, their query points and
// descriptors as binary buffers; a click on a mesh picks the query point nearest the spot,
// and every mesh is coloured by descriptor distance to that point's descriptor. Distances
// are computed here: one pass over the descriptors, with no round trip per click.
(function () {
  const NEUTRAL = 205; // grey of a mesh before the first click
  const CLICK_SLOP = 5; // pixels a press may move and still count as a click, not a drag

  // State the tests read through the page: window.sigmeshView.
  const view = {
    ready: false, error: null, panes: [], colours: null, pick: null, showBall: false,
  };
  window.sigmeshView = view;

  const statusLine = document.getElementById('status');
  const progressBar = document.getElementById('progress');

  async function fetchOk(path) {
    const response = await fetch(path, { cache: 'no-store' });
    if (!response.ok) throw new Error(path + ': HTTP ' + response.status);
    return response;
  }

  async function fetchJson(path) {
    return (await fetchOk(path)).json();
  }

  async function fetchBytes(path) {
    return (await fetchOk(path)).arrayBuffer();
  }

  function showStatus(message, fraction) {
    statusLine.textContent = message;
    progressBar.hidden = fraction === undefined;
    if (fraction !== undefined && fraction !== null) progressBar.value = fraction;
    else progressBar.removeAttribute('value');
  }

  async function waitUntilComputed() {
    for (;;) {
      const progress = await fetchJson('progress.json');
      if (progress.state === 'failed') throw new Error(progress.message);
      if (progress.state === 'ready') return progress.message;
      showStatus(progress.message, progress.fraction);
      await new Promise((resolve) => setTimeout(resolve, 250));
    }
  }

  // Euclidean distance of every row of `rows` (nvalues floats each) to `descriptor`.
  function descriptorDistances(descriptor, rows, nvalues) {
    const count = rows.length / nvalues;
    const result = new Float64Array(count);
    for (let i = 0, offset = 0; i < count; i++, offset += nvalues) {
      let sum = 0;
      for (let k = 0; k < nvalues; k++) {
        const d = rows[offset + k] - descriptor[k];
        sum += d * d;
      }
      result[i] = Math.sqrt(sum);
    }
    return result;
  }

  function argmin(values) {
    let best = 0;
    for (let i = 1; i < values.length; i++) if (values[i] < values[best]) best = i;
    return best;
  }

  function maximum(values) {
    let largest = 0;
    for (let i = 0; i < values.length; i++) largest = Math.max(largest, values[i]);
    return largest;
  }

  // One mesh with its query points, in a pane of its own with its own camera and controls.
  class Pane {
    constructor(parent, facts, buffers, onPick) {
      this.facts = facts;
      this.nvalues = facts.nvalues;
      this.owner = new Uint32Array(buffers.owner);
      this.points = new Float32Array(buffers.points);
      this.descriptors = new Float32Array(buffers.descriptors);
      this.onPick = onPick;

      this.element = document.createElement('div');
      this.element.className = 'pane';
      const label = document.createElement('div');
      label.className = 'pane-name';
      label.textContent = facts.name + ': ' + facts.nfaces + ' triangles, ' + facts.npoints +
        ' query points';
      parent.appendChild(this.element);

      this.renderer = new THREE.WebGLRenderer({ antialias: true });
      this.renderer.setPixelRatio(window.devicePixelRatio);
      this.element.appendChild(this.renderer.domElement);
      this.element.appendChild(label);
      this.canvas = this.renderer.domElement;

      this.scene = new THREE.Scene();
      this.scene.background = new THREE.Color(0xf4f4f4);
      this.mesh = this.buildMesh(buffers);
      this.cloud = this.buildCloud();
      this.scene.add(this.mesh, this.cloud);

      const sphere = this.mesh.geometry.boundingSphere;
      const radius = sphere.radius > 0 ? sphere.radius : 1;
      this.marker = new THREE.Mesh(new THREE.SphereBufferGeometry(radius * 0.025, 16, 12),
        new THREE.MeshBasicMaterial({ color: 0xe8202a }));
      this.marker.visible = false;
      this.scene.add(this.marker);
      // The ball the marked point's descriptor describes, when its radius is known.
      this.ball = new THREE.Mesh(new THREE.SphereBufferGeometry(1, 48, 32),
        new THREE.MeshBasicMaterial({
          color: 0xe8202a, transparent: true, opacity: 0.12, depthWrite: false,
        }));
      this.ball.visible = false;
      if (facts.radius) this.ball.scale.setScalar(facts.radius);
      this.scene.add(this.ball);

      this.camera = new THREE.PerspectiveCamera(35, 1, radius / 100, radius * 100);
      this.camera.position.copy(sphere.center).add(new THREE.Vector3(0, 0, radius * 3.3));
      // A light that moves with the camera, so that the side in view is always lit.
      const light = new THREE.DirectionalLight(0xffffff, 0.75);
      light.position.set(0.4, 0.6, 1);
      this.camera.add(light, light.target);
      light.target.position.set(0, 0, -1);
      this.scene.add(this.camera, new THREE.AmbientLight(0xffffff, 0.4));

      this.controls = new THREE.OrbitControls(this.camera, this.canvas);
      this.controls.target.copy(sphere.center);
      this.controls.screenSpacePanning = true;
      this.controls.addEventListener('change', () => this.requestRender());
      this.controls.update();

      this.raycaster = new THREE.Raycaster();
      this.listenForClicks();
      this.resize();
    }

    buildMesh(buffers) {
      const geometry = new THREE.BufferGeometry();
      geometry.setAttribute('position',
        new THREE.BufferAttribute(new Float32Array(buffers.vertices), 3));
      geometry.setIndex(new THREE.BufferAttribute(new Uint32Array(buffers.faces), 1));
      geometry.computeVertexNormals();
      this.vertexColours = new Uint8Array(this.facts.nvertices * 3).fill(NEUTRAL);
      geometry.setAttribute('color', new THREE.BufferAttribute(this.vertexColours, 3, true));
      geometry.computeBoundingSphere();
      const material = new THREE.MeshPhongMaterial({
        vertexColors: THREE.VertexColors, side: THREE.DoubleSide, shininess: 12,
        specular: 0x1a1a1a,
      });
      return new THREE.Mesh(geometry, material);
    }

    buildCloud() {
      const geometry = new THREE.BufferGeometry();
      geometry.setAttribute('position', new THREE.BufferAttribute(this.points, 3));
      this.pointColours = new Uint8Array(this.facts.npoints * 3).fill(90);
      geometry.setAttribute('color', new THREE.BufferAttribute(this.pointColours, 3, true));
      return new THREE.Points(geometry, new THREE.PointsMaterial({
        size: 4, sizeAttenuation: false, vertexColors: THREE.VertexColors,
      }));
    }

    listenForClicks() {
      let pressed = null;
      this.canvas.addEventListener('pointerdown', (event) => {
        pressed = event.button === 0 ? [event.clientX, event.clientY] : null;
      });
      this.canvas.addEventListener('pointerup', (event) => {
        if (pressed && Math.hypot(event.clientX - pressed[0], event.clientY - pressed[1]) <=
            CLICK_SLOP) {
          const began = performance.now();
          const spot = this.surfaceSpot(event.clientX, event.clientY);
          if (spot) this.onPick(this, this.nearestPoint(spot), spot, began);
        }
        pressed = null;
      });
    }

    // The point of the mesh under a window position, or null.
    surfaceSpot(clientX, clientY) {
      const box = this.canvas.getBoundingClientRect();
      const ndc = new THREE.Vector2(((clientX - box.left) / box.width) * 2 - 1,
        -((clientY - box.top) / box.height) * 2 + 1);
      this.raycaster.setFromCamera(ndc, this.camera);
      const hits = this.raycaster.intersectObject(this.mesh);
      return hits.length ? hits[0].point : null;
    }

    nearestPoint(spot) {
      const p = this.points;
      let best = 0;
      let bestSquared = Infinity;
      for (let i = 0; i < p.length; i += 3) {
        const dx = p[i] - spot.x;
        const dy = p[i + 1] - spot.y;
        const dz = p[i + 2] - spot.z;
        const squared = dx * dx + dy * dy + dz * dz;
        if (squared < bestSquared) {
          bestSquared = squared;
          best = i / 3;
        }
      }
      return best;
    }

    descriptor(index) {
      return this.descriptors.subarray(index * this.nvalues, (index + 1) * this.nvalues);
    }

    // Colours the points by their distances, 0 to `largest` along the colour table, and
    // every vertex as the query point nearest to it.
    paint(distances, largest, table) {
      const steps = table.length / 3 - 1;
      for (let i = 0; i < distances.length; i++) {
        const k = 3 * (largest > 0 ? Math.round((distances[i] / largest) * steps) : 0);
        this.pointColours[3 * i] = table[k];
        this.pointColours[3 * i + 1] = table[k + 1];
        this.pointColours[3 * i + 2] = table[k + 2];
      }
      for (let v = 0; v < this.owner.length; v++) {
        const k = 3 * this.owner[v];
        this.vertexColours[3 * v] = this.pointColours[k];
        this.vertexColours[3 * v + 1] = this.pointColours[k + 1];
        this.vertexColours[3 * v + 2] = this.pointColours[k + 2];
      }
      this.mesh.geometry.attributes.color.needsUpdate = true;
      this.cloud.geometry.attributes.color.needsUpdate = true;
      this.requestRender();
    }

    mark(index) {
      this.marker.position.fromArray(this.points, 3 * index);
      this.marker.visible = true;
      this.ball.position.copy(this.marker.position);
      this.ball.visible = Boolean(this.facts.radius) && view.showBall;
      this.requestRender();
    }

    resize() {
      const width = Math.max(1, this.element.clientWidth);
      const height = Math.max(1, this.element.clientHeight);
      this.renderer.setSize(width, height, false);
      this.camera.aspect = width / height;
      this.camera.updateProjectionMatrix();
      this.requestRender();
    }

    requestRender() {
      if (this.pending) return;
      this.pending = true;
      requestAnimationFrame(() => {
        this.pending = false;
        this.renderer.render(this.scene, this.camera);
        this.frames = (this.frames || 0) + 1;
      });
    }
  }

  function formatDistance(value) {
    return String(Number(value.toPrecision(3)));
  }

  function drawBar(table) {
    const canvas = document.getElementById('bar-colours');
    const context = canvas.getContext('2d');
    const image = context.createImageData(canvas.width, 1);
    const steps = table.length / 3 - 1;
    for (let x = 0; x < canvas.width; x++) {
      const k = 3 * Math.round((x / (canvas.width - 1)) * steps);
      image.data.set([table[k], table[k + 1], table[k + 2], 255], 4 * x);
    }
    context.putImageData(image, 0, 0);
  }

  function labelBar(largest) {
    const labels = document.getElementById('bar-labels');
    labels.textContent = '';
    const ticks = largest > 0 ? 4 : 0;
    for (let t = 0; t <= ticks; t++) {
      const span = document.createElement('span');
      span.textContent = formatDistance((largest * t) / Math.max(ticks, 1));
      span.style.left = (100 * t) / Math.max(ticks, 1) + '%';
      labels.appendChild(span);
    }
    document.getElementById('bar').hidden = false;
  }

  // A click on pane `source` at query point `index`: every pane coloured by distance to
  // that point's descriptor, on one scale; the point marked, and in the other panes the
  // point whose descriptor is nearest to it.
  function pick(source, index, spot, began) {
    const descriptor = source.descriptor(index);
    const distances = view.panes.map((pane) =>
      descriptorDistances(descriptor, pane.descriptors, pane.nvalues));
    const largest = Math.max(...distances.map(maximum));
    const marked = view.panes.map((pane, k) => (pane === source ? index : argmin(distances[k])));
    view.panes.forEach((pane, k) => {
      pane.paint(distances[k], largest, view.colours);
      pane.mark(marked[k]);
    });
    labelBar(largest);
    const words = ['Point ' + index + ' of ' + source.facts.name];
    view.panes.forEach((pane, k) => {
      if (pane !== source) {
        words.push('most alike in ' + pane.facts.name + ': point ' + marked[k] +
          ' (distance ' + formatDistance(distances[k][marked[k]]) + ')');
      }
    });
    showStatus(words.join('; '));
    const offset = source.facts.offset;
    const picked = {
      pane: view.panes.indexOf(source), index: index, marked: marked, largest: largest,
      spot: [spot.x + offset[0], spot.y + offset[1], spot.z + offset[2]],
      milliseconds: performance.now() - began, // from the click to the new colours
    };
    view.pick = picked;
    // Runs after the panes' own frame callbacks, queued by paint(): the click until drawn.
    requestAnimationFrame(() => { picked.drawnMilliseconds = performance.now() - began; });
  }

  async function start() {
    const ready = await waitUntilComputed();
    showStatus('Loading the meshes', null);
    const scene = await fetchJson('scene.json');
    view.colours = new Uint8Array(scene.colours);
    drawBar(view.colours);
    const container = document.getElementById('panes');
    for (const facts of scene.panes) {
      const names = Object.keys(facts.buffers);
      const data = await Promise.all(names.map((name) => fetchBytes(facts.buffers[name])));
      const buffers = {};
      names.forEach((name, k) => { buffers[name] = data[k]; });
      view.panes.push(new Pane(container, facts, buffers, pick));
    }
    window.addEventListener('resize', () => view.panes.forEach((pane) => pane.resize()));
    window.addEventListener('keydown', (event) => {
      if (event.key === 'b') view.showBall = !view.showBall;
      view.panes.forEach((pane) => {
        if (event.key === 'p') pane.cloud.visible = !pane.cloud.visible;
        pane.ball.visible = view.showBall && pane.marker.visible && Boolean(pane.facts.radius);
        pane.requestRender();
      });
    });
    view.panes.forEach((pane) => pane.resize());
    showStatus(ready);
    view.ready = true;
  }

  start().catch((error) => {
    view.error = String(error.message || error);
    showStatus('The viewer stopped: ' + view.error);
  });
})();
